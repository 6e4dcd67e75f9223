#include "lib/rules/desktop_entry.h"

#include "lib/config.h"

namespace orlimo {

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
  // The icon theme's name for the installed icon, as the application's desktop entry names it.
  text += "Icon=" + std::string(config::app_id) + "\n";
  text += "Terminal=false\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

}  // namespace orlimo
