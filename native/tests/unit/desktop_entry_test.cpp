#include "lib/rules/desktop_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace orlimo {
namespace {

// Key=value lines of a desktop entry's text (comments, groups and blank lines left out).
std::map<std::string, std::string> keys_of(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || line[0] == '[' || eq == std::string::npos) continue;
    keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

TEST(DesktopEntry, ExecPathIsQuotedForBothEscapeRules) {
  EXPECT_EQ(desktop_exec_arg("/usr/bin/orlimo"), "\"/usr/bin/orlimo\"");
  EXPECT_EQ(desktop_exec_arg("/opt/My Apps/orlimo"), "\"/opt/My Apps/orlimo\"");
  // `"`, `` ` ``, `$` and `\` take a backslash (and each backslash is doubled again for the string
  // rule); `%` is doubled.
  EXPECT_EQ(desktop_exec_arg("/a\"b`c$d\\e%f"), "\"/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e%%f\"");
  EXPECT_EQ(desktop_exec_arg("/a\nb"), std::nullopt);
  auto entry = autostart_entry("/x/orlimo");
  ASSERT_TRUE(entry);
  EXPECT_NE(entry->find("\nExec=\"/x/orlimo\"\n"), std::string::npos);
  EXPECT_EQ(entry->rfind("[Desktop Entry]\n", 0), 0u);
}

// The login item is the same application as the installed desktop entry: a session's settings list it
// under that name and icon.
TEST(DesktopEntry, LoginItemCarriesTheApplicationsNameAndIcon) {
  const auto installed_path =
      std::filesystem::path(__FILE__).parent_path() / "../../../data/com.fenwyck.Orlimo.desktop";
  std::ifstream file(installed_path);
  ASSERT_TRUE(file) << installed_path;
  std::stringstream text;
  text << file.rdbuf();
  const auto installed = keys_of(text.str());
  const auto entry = autostart_entry("/usr/bin/orlimo");
  ASSERT_TRUE(entry);
  const auto login = keys_of(*entry);
  for (const char* key : {"Type", "Name", "Icon"}) {
    ASSERT_TRUE(installed.count(key)) << key;
    EXPECT_EQ(login.count(key) ? login.at(key) : "", installed.at(key)) << key;
  }
}

}  // namespace
}  // namespace orlimo
