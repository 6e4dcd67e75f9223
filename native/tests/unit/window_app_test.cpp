/*
 * Checks how a window is traced to a program: parsing WM_CLASS into instance and class, listing
 * application folders from the XDG variables, and indexing .desktop files. It also checks
 * resolving a window class against that index to a display name and a desktop id.
 */
#include "lib/rules/window_app.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace orlimo {
namespace {

// The instance comes before the first NUL and the class after it. A missing final NUL is accepted,
// and there is no result only when both parts are empty.
TEST(WindowApp, WmClassIsTwoNulTerminatedStrings) {
  const struct {
    std::string value;
    std::optional<WindowClass> want;
  } cases[] = {
      {"xterm\0XTerm\0"s, WindowClass{"xterm", "XTerm"}},
      {"chromium\0Chromium"s, WindowClass{"chromium", "Chromium"}},  // no final NUL
      {"solo"s, WindowClass{"solo", ""}},
      {"\0Class\0"s, WindowClass{"", "Class"}},
      {"\0\0"s, std::nullopt},
      {""s, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_wm_class(c.value), c.want) << c.value;
}

// The data home comes first, then each non-empty entry of the colon list, each with "applications"
// appended. Unset or empty values fall back to the home's .local/share and the two system folders,
// and with no home the first entry is dropped.
TEST(WindowApp, ApplicationFoldersFollowTheXdgDirectories) {
  using V = std::vector<std::string>;
  EXPECT_EQ(application_dirs(nullptr, nullptr, "/home/u"),
            (V{"/home/u/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}));
  EXPECT_EQ(application_dirs("/d/home", "/a::/b", "/home/u"),
            (V{"/d/home/applications", "/a/applications", "/b/applications"}));
  EXPECT_EQ(application_dirs("", "", nullptr), (V{"/usr/local/share/applications", "/usr/share/applications"}));
}

// In every case the name is the window's class and only the id comes from the index. The id is a
// StartupWMClass match first, then an entry named by the instance or by the lower-cased class, and
// otherwise the instance itself. StartupWMClass is trimmed and read only from [Desktop Entry], and
// files without the .desktop suffix are not indexed.
TEST(WindowApp, DesktopIdByStartupWmClassThenByName) {
  DesktopIndex index;
  index_desktop_file(index, "chromium.desktop", "[Desktop Entry]\nName=Chromium\nExec=chromium %U\n");
  index_desktop_file(index, "google-chrome.desktop", "[Desktop Entry]\nName=Google Chrome\n");
  index_desktop_file(index, "org.gnome.Terminal.desktop",
                     "[Desktop Entry]\nName=Terminal\nStartupWMClass = Gnome-terminal \n");
  // Only the main group's key counts.
  index_desktop_file(index, "odd.desktop", "[Desktop Action new]\nStartupWMClass=Odd\n[Desktop Entry]\nName=Odd\n");
  index_desktop_file(index, "README", "StartupWMClass=Nothing\n");
  // A later folder does not take a class an earlier one named.
  index_desktop_file(index, "other-terminal.desktop", "[Desktop Entry]\nStartupWMClass=Gnome-terminal\n");

  const struct {
    WindowClass wc;
    SelectionApp want;
  } cases[] = {
      {{"chromium", "Chromium"}, {"Chromium", "chromium"}},
      {{"google-chrome", "Google-chrome"}, {"Google-chrome", "google-chrome"}},
      {{"gnome-terminal-server", "Gnome-terminal"}, {"Gnome-terminal", "org.gnome.Terminal"}},
      // The class in lower case when the instance names no entry.
      {{"Navigator", "Chromium"}, {"Chromium", "chromium"}},
      {{"odd", "Odd"}, {"Odd", "odd"}},
      // No entry: the instance stands for the id.
      {{"xterm", "XTerm"}, {"XTerm", "xterm"}},
      {{"Nothing", "Nothing"}, {"Nothing", "Nothing"}},
  };
  for (const auto& c : cases) {
    const SelectionApp got = window_app(c.wc, index);
    EXPECT_EQ(got.name, c.want.name) << c.wc.instance;
    EXPECT_EQ(got.id, c.want.id) << c.wc.instance;
  }
}

}  // namespace
}  // namespace orlimo
