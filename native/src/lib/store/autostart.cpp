/*
 * Finds, checks, writes and removes the XDG autostart entry. Enabling reads the running binary's
 * path from /proc/self/exe and writes the entry text atomically.
 */
#include "lib/store/autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/config.h"
#include "lib/store/files.h"
#include "lib/store/paths.h"

namespace orlimo {

namespace fs = std::filesystem;

std::optional<fs::path> autostart_entry_path() {
  auto dir = autostart_dir();
  if (!dir) return std::nullopt;
  return *dir / (std::string(config::app_id) + ".desktop");
}

std::optional<bool> autostart_enabled() {
  auto path = autostart_entry_path();
  if (!path) return std::nullopt;
  struct stat st {};
  if (::stat(path->c_str(), &st) == 0) return true;
  // Any other stat error, such as EACCES, leaves the state unknown rather than false.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return std::nullopt;
}

namespace {

std::optional<std::string> running_binary() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe.string();
}

}  // namespace

bool set_autostart(bool on) {
  auto path = autostart_entry_path();
  if (!path) return false;
  if (!on) {
    std::error_code ec;
    // fs::remove reports no error for a missing file, so disabling an absent entry succeeds.
    fs::remove(*path, ec);
    return !ec;
  }
  auto exe = running_binary();
  if (!exe) return false;
  auto text = autostart_entry(*exe);
  // When autostart_entry gives none for this binary, nothing is written.
  return text && write_file_atomic(*path, *text);
}

}  // namespace orlimo
