#include "lib/store/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "lib/config.h"

namespace orlimo {

namespace fs = std::filesystem;

std::optional<fs::path> xdg_dir(const char* xdg, const char* home, std::string_view fallback) {
  // The XDG rules ignore relative values.
  if (xdg && xdg[0] == '/') return fs::path(xdg);
  if (home && home[0] == '/') return fs::path(home) / fallback;
  return std::nullopt;
}

namespace {

// $HOME, else the password database's home, so a service started without HOME still finds its files.
const char* home_dir() {
  if (const char* h = std::getenv("HOME"); h && h[0]) return h;
  // Never destroyed: the sync and the settings writer may still look for their files while the process exits.
  static const auto* from_passwd = new std::string([] {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? size : 16384);
    passwd pw{};
    passwd* out = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &out) == 0 && out && out->pw_dir)
      return std::string(out->pw_dir);
    return std::string();
  }());
  return from_passwd->c_str();
}

}  // namespace

std::optional<fs::path> config_dir() {
  auto base = xdg_dir(std::getenv("XDG_CONFIG_HOME"), home_dir(), ".config");
  if (!base) return std::nullopt;
  return *base / config::app_id;
}

std::optional<fs::path> data_dir() {
  auto base = xdg_dir(std::getenv("XDG_DATA_HOME"), home_dir(), ".local/share");
  if (!base) return std::nullopt;
  return *base / config::app_id;
}

std::optional<fs::path> autostart_dir() {
  auto base = xdg_dir(std::getenv("XDG_CONFIG_HOME"), home_dir(), ".config");
  if (!base) return std::nullopt;
  return *base / "autostart";
}

std::optional<fs::path> settings_path() {
  auto dir = config_dir();
  if (!dir) return std::nullopt;
  return *dir / config::settings_file;
}

}  // namespace orlimo
