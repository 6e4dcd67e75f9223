/*
 * Checks zone_name, which takes an IANA zone name out of a TZ-style identifier. A leading colon is
 * dropped, and a database path is cut after zoneinfo and any posix or right folder. POSIX rule
 * strings, paths outside the database, empty text, doubled slashes and stray quotes give no name.
 */
#include "lib/rules/system_zone.h"

#include <gtest/gtest.h>

namespace orlimo {
namespace {

TEST(SystemZone, ZoneNameOfTheSystemsIdentifier) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"America/Ciudad_Juarez", "America/Ciudad_Juarez"},
      {":Europe/Berlin", "Europe/Berlin"},
      {"/usr/share/zoneinfo/Asia/Kolkata", "Asia/Kolkata"},
      {":/usr/share/zoneinfo/posix/Etc/GMT+5", "Etc/GMT+5"},
      {"/usr/share/zoneinfo/right/Europe/Paris", "Europe/Paris"},
      {"../zoneinfo/America/Argentina/Buenos_Aires", "America/Argentina/Buenos_Aires"},
      {"UTC", "UTC"},
      // POSIX rules, paths outside the database and empty texts name no zone.
      {"EST5EDT,M3.2.0,M11.1.0", std::nullopt},
      {"<+0330>-3:30", std::nullopt},
      {"/etc/localtime", std::nullopt},
      {"", std::nullopt},
      {":", std::nullopt},
      {"Europe//Berlin", std::nullopt},
      {"Europe/Berlin\"", std::nullopt},
  };
  for (const auto& [id, want] : cases) EXPECT_EQ(zone_name(id), want) << id;
}

}  // namespace
}  // namespace orlimo
