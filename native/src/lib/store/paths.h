// The per-user directories, named after the application id.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orlimo {

/// An XDG base directory: `xdg` when it is set to an absolute path, else `home` joined with `fallback`
/// (".config", ".local/share"); none when neither gives an absolute path.
std::optional<std::filesystem::path> xdg_dir(const char* xdg, const char* home, std::string_view fallback);

/// `$XDG_CONFIG_HOME/com.fenwyck.Orlimo`, else `~/.config/com.fenwyck.Orlimo`.
std::optional<std::filesystem::path> config_dir();
/// `$XDG_DATA_HOME/com.fenwyck.Orlimo`, else `~/.local/share/com.fenwyck.Orlimo`.
std::optional<std::filesystem::path> data_dir();
/// `$XDG_CONFIG_HOME/autostart`, else `~/.config/autostart`.
std::optional<std::filesystem::path> autostart_dir();

/// `settings.json` in the configuration directory.
std::optional<std::filesystem::path> settings_path();

}  // namespace orlimo
