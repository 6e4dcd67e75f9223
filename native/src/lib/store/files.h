// Whole-file reads and atomic whole-file writes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orlimo {

/// The whole content of a file; none when it cannot be opened or read.
std::optional<std::string> read_file(const std::filesystem::path& path);

/// Replaces `path` with `text` so that a crash never leaves a truncated file: the text goes to a new
/// file in the same directory (created with `mode`, before the umask, before any byte is written),
/// is flushed to disk and renamed over `path`. Creates missing parent directories (a failure there
/// is not fatal: the write is still tried). On failure `path` keeps its old content.
/// `FileMode::owner_only` makes the file 0600 whatever the umask, before its first byte, for secrets.
enum class FileMode { shared, owner_only };
bool write_file_atomic(const std::filesystem::path& path, std::string_view text, FileMode mode = FileMode::shared);

/// Removes the temporary files `write_file_atomic` left beside `path` (`<name>.tmp.<pid>.<n>`) when
/// the process that wrote them is gone: a crash in the middle of a write must not leave a copy of the
/// content behind. Files of live processes (this one included) stay; they may be mid-write.
void remove_stale_temporaries(const std::filesystem::path& path);

/// The writer's process id in the name of a temporary file of `file_name`; none for any other name.
std::optional<long> temporary_owner(std::string_view name, std::string_view file_name);

}  // namespace orlimo
