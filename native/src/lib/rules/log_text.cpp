/*
 * Builds the start log's lines and decides when the log is rotated.
 */
#include "lib/rules/log_text.h"

#include "lib/config.h"

namespace orlimo {

std::string log_line(std::int64_t unix_seconds, std::string_view message) {
  std::string line = std::to_string(unix_seconds < 0 ? 0 : unix_seconds);
  line += ' ';
  line += message;
  line += '\n';
  return line;
}

std::string start_message(bool trusted) {
  return "start " + std::string(config::version) + " trusted=" + (trusted ? "true" : "false");
}

// The test is strictly greater, so a log of 524288 bytes is kept and one of 524289 is rotated.
bool needs_rotation(std::uintmax_t log_size) { return log_size > log_rotate_bytes; }

}  // namespace orlimo
