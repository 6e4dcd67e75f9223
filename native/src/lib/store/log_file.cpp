#include "lib/store/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "lib/config.h"
#include "lib/store/paths.h"

namespace orlimo {

namespace fs = std::filesystem;

void append_log(const fs::path& dir, std::string_view line) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path log = dir / config::log_file;
  if (auto size = fs::file_size(log, ec); !ec && needs_rotation(size)) fs::rename(log, dir / config::old_log_file, ec);

  int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  // One write call, so the line lands whole.
  [[maybe_unused]] ssize_t n = ::write(fd, line.data(), line.size());
  ::close(fd);
}

void write_log_message(std::string_view message) {
  auto dir = data_dir();
  if (!dir) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  append_log(*dir / config::log_dir, log_line(std::chrono::duration_cast<std::chrono::seconds>(now).count(), message));
}

// ax_status answers true on this platform, so the start line says so too.
void write_start_line() { write_log_message(start_message(true)); }

}  // namespace orlimo
