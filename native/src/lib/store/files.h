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
bool write_file_atomic(const std::filesystem::path& path, std::string_view text, mode_t mode = 0666);

}  // namespace orlimo
