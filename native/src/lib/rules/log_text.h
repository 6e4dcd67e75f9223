// The start log's lines and its rotation rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orlimo {

/// A log is rotated once it is larger than this (512 KiB); a log of exactly this size is kept.
inline constexpr std::uintmax_t log_rotate_bytes = 524288;

/// "<seconds> <message>\n"; a time before the epoch is written as 0.
std::string log_line(std::int64_t unix_seconds, std::string_view message);

/// "start 0.1.2 trusted=true".
std::string start_message(bool trusted);

bool needs_rotation(std::uintmax_t log_size);

}  // namespace orlimo
