#include "lib/settings/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "lib/store/files.h"
#include "lib/store/paths.h"

namespace orlimo {
namespace {

using nlohmann::json;

// The record's owner is process-wide, so one fixture directory serves every case here.
class SettingsOwner : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/orlimo-owner-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    on_settings_change([](const json& value, SettingsOrigin origin) {
      std::lock_guard lock(told_mutex_);
      told_.emplace_back(value, origin);
    });
  }
  static void TearDownTestSuite() {
    flush_settings();
    std::filesystem::remove_all(dir_);
    unsetenv("XDG_CONFIG_HOME");
  }
  static inline std::filesystem::path dir_;
  static inline std::mutex told_mutex_;
  static inline std::vector<std::pair<json, SettingsOrigin>> told_;
};

// Many changes from two threads at once: the file ends with the record held last, never an older one
// written late, and every change is told with its origin.
TEST_F(SettingsOwner, TheFileEndsWithTheLastRecordWhateverTheThreads) {
  told_.clear();
  auto changes = [](const char* who, SettingsOrigin origin) {
    for (int i = 0; i < 200; i++) change_settings(json{{"who", who}, {"i", i}}, origin);
  };
  std::thread a(changes, "page", SettingsOrigin::page);
  std::thread b(changes, "sync", SettingsOrigin::sync);
  a.join();
  b.join();
  flush_settings();
  EXPECT_EQ(json::parse(*read_file(*settings_path())), current_settings());
  EXPECT_EQ(current_settings()["i"], 199);
  std::lock_guard lock(told_mutex_);
  ASSERT_EQ(told_.size(), 400u);
  for (const auto& [value, origin] : told_) EXPECT_EQ(value["who"], origin == SettingsOrigin::page ? "page" : "sync");
}

TEST_F(SettingsOwner, AdoptDecidesOnTheRecordAsItStandsAndTellsOnlyAChange) {
  change_settings(json{{"zone", "UTC"}, {"theme", "dark"}}, SettingsOrigin::page);
  told_.clear();
  // The same record again: nothing is stored or told.
  EXPECT_FALSE(adopt_settings([](const json& now) { return now; }, SettingsOrigin::sync));
  EXPECT_TRUE(adopt_settings(
      [](const json& now) {
        json next = now;
        next["zone"] = "Asia/Tokyo";
        return next;
      },
      SettingsOrigin::sync));
  flush_settings();
  EXPECT_EQ(current_settings(), (json{{"zone", "Asia/Tokyo"}, {"theme", "dark"}}));
  EXPECT_EQ(json::parse(*read_file(*settings_path())), current_settings());
  std::lock_guard lock(told_mutex_);
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].second, SettingsOrigin::sync);
}

}  // namespace
}  // namespace orlimo
