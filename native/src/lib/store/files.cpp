/*
 * Reads whole files, and replaces them by writing a uniquely named temporary beside the target,
 * syncing it and renaming it over the target. temporary_owner parses a temporary's name back to
 * its writer's pid, and remove_stale_temporaries deletes those whose pid is no longer alive.
 */
#include "lib/store/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace orlimo {

namespace fs = std::filesystem;

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  // Only a read error fails; an empty file yields an empty string.
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

namespace {

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      // A signal that arrives before any byte is written causes a retry; a short write loops on
      // the rest.
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool write_file_atomic(const fs::path& path, std::string_view text, FileMode mode) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);

  // Unique per process and per call, so two threads saving at once never share a temporary file.
  static std::atomic<unsigned> counter{0};
  fs::path tmp = path;
  // For settings.json in process 4120, the third call uses settings.json.tmp.4120.2.
  tmp += ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter++);

  const mode_t bits = mode == FileMode::owner_only ? 0600 : 0666;
  // O_EXCL refuses an existing leftover of the same name instead of reusing it.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, bits);
  if (fd < 0) return false;
  // The umask only narrows the mode; fchmod makes it exactly 0600 before anything is written.
  bool ok = (mode == FileMode::shared || ::fchmod(fd, bits) == 0) && write_all(fd, text) && ::fsync(fd) == 0;
  // close runs even after a failed step, and its own failure fails the write.
  ok = (::close(fd) == 0) && ok;
  // A rename within one directory swaps the file in one step; on any failure the temporary is
  // unlinked.
  if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
  ::unlink(tmp.c_str());
  return false;
}

std::optional<long> temporary_owner(std::string_view name, std::string_view file_name) {
  if (!name.starts_with(file_name) || !name.substr(file_name.size()).starts_with(".tmp.")) return std::nullopt;
  name.remove_prefix(file_name.size() + 5);
  const std::size_t dot = name.find('.');
  // The pid needs 1 to 9 characters and the counter at least one, so stol never overflows;
  // settings.json.tmp.4120.2 gives 4120.
  if (dot == std::string_view::npos || dot == 0 || dot > 9 || dot + 1 == name.size()) return std::nullopt;
  auto digits = [](std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; };
  if (!digits(name.substr(0, dot)) || !digits(name.substr(dot + 1))) return std::nullopt;
  return std::stol(std::string(name.substr(0, dot)));
}

void remove_stale_temporaries(const fs::path& path) {
  std::error_code ec;
  const std::string file_name = path.filename().string();
  for (const auto& entry : fs::directory_iterator(path.parent_path(), ec)) {
    const auto pid = temporary_owner(entry.path().filename().string(), file_name);
    // Pids of zero or below are skipped, because kill would address process groups with them.
    if (!pid || *pid <= 0) continue;
    // EPERM: the process exists but belongs to someone else.
    if (::kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM) continue;
    fs::remove(entry.path(), ec);
  }
}

}  // namespace orlimo
