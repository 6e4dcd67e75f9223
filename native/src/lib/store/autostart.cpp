#include "autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "config.h"
#include "files.h"
#include "paths.h"

namespace orlimo {

namespace fs = std::filesystem;

std::optional<std::string> desktop_exec_arg(std::string_view arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // The string rule applies before the Exec rule is read, so each backslash is written twice more.
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

std::optional<std::string> autostart_entry(std::string_view exe) {
  auto exec = desktop_exec_arg(exe);
  if (!exec) return std::nullopt;
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + std::string(config::product) + "\n";
  text += "Comment=" + std::string(config::description) + "\n";
  text += "Exec=" + *exec + "\n";
  text += "Terminal=false\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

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
    fs::remove(*path, ec);
    return !ec;
  }
  auto exe = running_binary();
  if (!exe) return false;
  auto text = autostart_entry(*exe);
  return text && write_file_atomic(*path, *text);
}

}  // namespace orlimo
