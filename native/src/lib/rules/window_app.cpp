/*
 * Matches an X window's WM_CLASS to an installed desktop entry. index_desktop_file fills a
 * DesktopIndex from each file the caller reads in the folders that application_dirs lists.
 * desktop_id_for then tries StartupWMClass matches before file-id matches.
 */
#include "lib/rules/window_app.h"

#include <algorithm>
#include <cctype>

namespace orlimo {

namespace {

constexpr std::string_view kDesktopSuffix = ".desktop";

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return out;
}

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  // Empty or blank-only input gives an empty view; otherwise " a " becomes "a".
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The StartupWMClass of the [Desktop Entry] group, when it has one.
std::optional<std::string> startup_wm_class(std::string_view text) {
  bool in_entry = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.starts_with('[')) {
      // Every group header resets the state, so keys in any other group, such as a desktop action,
      // are not read.
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    if (!in_entry) continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos || trim(line.substr(0, eq)) != "StartupWMClass") continue;
    const std::string_view value = trim(line.substr(eq + 1));
    // An empty value is skipped and the scan goes on, so a later non-empty StartupWMClass line can
    // still match.
    if (!value.empty()) return std::string(value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<WindowClass> parse_wm_class(std::string_view value) {
  const auto first = value.find('\0');
  WindowClass wc;
  wc.instance = std::string(value.substr(0, first));
  if (first != std::string_view::npos) {
    const std::string_view rest = value.substr(first + 1);
    // "xterm\0XTerm\0" gives instance "xterm" and name "XTerm". "xterm" with no NUL gives an empty
    // name.
    wc.name = std::string(rest.substr(0, rest.find('\0')));
  }
  if (wc.instance.empty() && wc.name.empty()) return std::nullopt;
  return wc;
}

void index_desktop_file(DesktopIndex& index, std::string_view file_name, std::string_view text) {
  // A bare ".desktop" would give an empty id, so it is skipped like any non-desktop file.
  if (!file_name.ends_with(kDesktopSuffix) || file_name.size() == kDesktopSuffix.size()) return;
  std::string id(file_name.substr(0, file_name.size() - kDesktopSuffix.size()));
  // emplace leaves an existing class untouched, so the first file indexed for a class keeps it.
  if (auto wm_class = startup_wm_class(text)) index.by_wm_class.emplace(std::move(*wm_class), id);
  index.ids.insert(std::move(id));
}

std::vector<std::string> application_dirs(const char* data_home, const char* data_dirs, const char* home) {
  std::vector<std::string> dirs;
  if (data_home && *data_home)
    dirs.push_back(std::string(data_home) + "/applications");
  else if (home && *home)
    dirs.push_back(std::string(home) + "/.local/share/applications");
  // An unset or empty value falls back to the default list. Empty entries from "::" or a trailing
  // ":" are dropped below.
  std::string_view rest = data_dirs && *data_dirs ? data_dirs : "/usr/local/share:/usr/share";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    if (!dir.empty()) dirs.push_back(std::string(dir) + "/applications");
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return dirs;
}

std::optional<std::string> desktop_id_for(const WindowClass& wc, const DesktopIndex& index) {
  for (const std::string& key : {wc.name, wc.instance}) {
    if (key.empty()) continue;
    if (const auto it = index.by_wm_class.find(key); it != index.by_wm_class.end()) return it->second;
  }
  // Here the instance comes first. An instance "Foo" with only "foo" indexed matches on the third
  // key, lower(instance).
  for (const std::string& key : {wc.instance, wc.name, lower(wc.instance), lower(wc.name)}) {
    if (!key.empty() && index.ids.contains(key)) return key;
  }
  return std::nullopt;
}

SelectionApp window_app(const WindowClass& wc, const DesktopIndex& index) {
  return SelectionApp{wc.name, desktop_id_for(wc, index).value_or(wc.instance)};
}

}  // namespace orlimo
