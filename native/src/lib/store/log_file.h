// The start log: one line per start of the process, rotated by size at start-up.
#pragma once

#include <filesystem>
#include <string_view>

#include "lib/rules/log_text.h"

namespace orlimo {

/// Appends `line` to `orlimo.log` in `dir`, first moving a log over the limit to `orlimo.old.log`.
/// Creates `dir`. Every failure is silent.
void append_log(const std::filesystem::path& dir, std::string_view line);

/// Writes one line with `message` and the time to the log in the per-user data directory.
void write_log_message(std::string_view message);

/// Writes the start line to the log in the per-user data directory.
void write_start_line();

}  // namespace orlimo
