// Which application a window belongs to, as the card page's browser rule reads it: the window's
// WM_CLASS (instance and class) and the desktop entry that matches it. Pure: the X reads and the
// directory walk are the caller's.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lib/rules/selection_text.h"

namespace orlimo {

/// The two strings of a WM_CLASS property: the instance ("chromium") and the class ("Chromium").
struct WindowClass {
  std::string instance;
  std::string name;

  bool operator==(const WindowClass&) const = default;
};

/// WM_CLASS's value, two NUL-terminated strings ("xterm\0XTerm\0"). A missing final NUL is
/// tolerated; none when both strings are empty.
std::optional<WindowClass> parse_wm_class(std::string_view value);

/// The desktop entries installed, by desktop file id without ".desktop", and the ids by the window
/// class their StartupWMClass names (the first directory that names a class keeps it).
struct DesktopIndex {
  std::set<std::string> ids;
  std::map<std::string, std::string> by_wm_class;
};

/// Adds one desktop file, named `file_name` in an applications folder, with its text.
void index_desktop_file(DesktopIndex& index, std::string_view file_name, std::string_view text);

/// The applications folders to look in, most important first: $XDG_DATA_HOME (else ~/.local/share),
/// then each of $XDG_DATA_DIRS (else /usr/local/share:/usr/share), each with "/applications". Any
/// argument may be null or empty.
std::vector<std::string> application_dirs(const char* data_home, const char* data_dirs, const char* home);

/// The desktop file id of a window: an entry whose StartupWMClass names its class or instance, else
/// one named after its instance or class, as written or in lower case.
std::optional<std::string> desktop_id_for(const WindowClass& wc, const DesktopIndex& index);

/// The application record of a selection made in a window of class `wc`: `name` is the class, `id`
/// the desktop file id when one matches, else the instance.
SelectionApp window_app(const WindowClass& wc, const DesktopIndex& index);

}  // namespace orlimo
