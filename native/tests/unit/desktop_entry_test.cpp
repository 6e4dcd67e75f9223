#include "lib/rules/desktop_entry.h"

#include <gtest/gtest.h>

namespace orlimo {
namespace {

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

}  // namespace
}  // namespace orlimo
