/*
 * Checks the settings store from text to disk. settings_text must print any JSON value with
 * two-space indents, keys in byte order and no final newline. parse_settings must turn absent or
 * unreadable text into an empty object but keep any value that parses. Save and load must
 * round-trip through the settings file. The file cases point XDG_CONFIG_HOME at a fresh temporary
 * directory, so settings_path resolves there and each test starts with no file; xdg_dir is checked
 * with explicit arguments instead of the environment.
 */
#include "lib/store/settings_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <fstream>

#include "lib/store/files.h"
#include "lib/store/paths.h"

namespace orlimo {
namespace {

using nlohmann::json;

// Each case pairs a value with its exact expected text, so indentation, separators and the absence
// of a final newline are all fixed byte for byte.
TEST(SettingsText, TwoSpacesByteOrderNoTrailingNewline) {
  struct Case {
    json value;
    const char* text;
  };
  const Case cases[] = {
      {json::object(), "{}"},
      {{{"zone", "Asia/Tokyo"}}, "{\n  \"zone\": \"Asia/Tokyo\"\n}"},
      // Byte order: upper case before lower case, "Z" < "_" < "a"; nested objects sorted too.
      {{{"b", json::array({1, json{{"y", nullptr}, {"x", true}}})}, {"a", "é"}, {"_", 0.5}, {"Z", -1}},
       "{\n  \"Z\": -1,\n  \"_\": 0.5,\n  \"a\": \"é\",\n  \"b\": [\n    1,\n    {\n      \"x\": true,\n      \"y\": "
       "null\n    }\n  ]\n}"},
      {5, "5"},
      {json::array({1, 2}), "[\n  1,\n  2\n]"},
  };
  // The value's dump() is printed on failure, so a mismatch shows the input as well as the two
  // texts.
  for (const auto& c : cases) EXPECT_EQ(settings_text(c.value), c.text) << c.value.dump();
}

// Covers an absent text, an empty one, an object cut off mid-string, trailing text after a
// complete value, a byte that is not UTF-8 inside a string, and a bare word; each must give {}
// rather than an error.
TEST(ParseSettings, AnyFailureGivesEmptyObject) {
  const std::optional<std::string> broken[] = {
      std::nullopt,
      std::string(""),
      std::string("{\"zone\": \"Asia/Tok"),
      std::string("{} x"),
      std::string("{\"a\": \"\xff\"}"),
      std::string("nope"),
  };
  for (const auto& text : broken) EXPECT_EQ(parse_settings(text), json::object()) << text.value_or("<none>");
}

// Non-object values, null included, come back as parsed, so a caller of parse_settings cannot
// assume it holds an object.
TEST(ParseSettings, AnyJsonValueIsTakenUnchanged) {
  EXPECT_EQ(parse_settings(std::string("[1, 2]")), json::array({1, 2}));
  EXPECT_EQ(parse_settings(std::string("5")), json(5));
  EXPECT_EQ(parse_settings(std::string("null")), json(nullptr));
  EXPECT_EQ(parse_settings(std::string("{\"zone\":\"UTC\",\"hour12\":true}")),
            (json{{"zone", "UTC"}, {"hour12", true}}));
}

class SettingsFile : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX of tmpl in place and returns it, so dir_ copies the created name
  // before tmpl goes out of scope; the overwritten variable then sends settings_path into this
  // directory.
  void SetUp() override {
    char tmpl[] = "/tmp/orlimo-settings-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  // Removes the whole tree, including any folder save_settings created inside it, then unsets the
  // variable SetUp set.
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    unsetenv("XDG_CONFIG_HOME");
  }
  std::filesystem::path dir_;
};

// Whether the file exists decides first run: before any save there is none and loading gives {},
// and the empty object is saved as exactly the two bytes {}.
TEST_F(SettingsFile, MissingFileIsAFirstRunAndLoadsEmpty) {
  EXPECT_TRUE(is_first_run());
  EXPECT_EQ(load_settings(), json::object());
  save_settings(json::object());
  EXPECT_FALSE(is_first_run());
  EXPECT_EQ(read_file(*settings_path()), "{}");
}

// The second, shorter record must replace the first entirely rather than merge with it; counting
// the folder's entries afterwards catches a temporary file left beside the settings file.
TEST_F(SettingsFile, SaveReplacesWholeAndLeavesNoTemporaryFile) {
  save_settings(json{{"zone", "Asia/Tokyo"}, {"extraZones", json::array({"UTC"})}});
  save_settings(json{{"zone", "UTC"}});
  EXPECT_EQ(read_file(*settings_path()), "{\n  \"zone\": \"UTC\"\n}");
  EXPECT_EQ(load_settings(), (json{{"zone", "UTC"}}));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(settings_path()->parent_path())) entries++;
  EXPECT_EQ(entries, 1);
}

// With umask 022 the file must come out 0644, which is 0666 with the 022 bits cleared; the old
// umask is restored at once so other tests keep their own.
TEST_F(SettingsFile, FileModeFollowsTheUmask) {
  const mode_t old = umask(022);
  save_settings(json::object());
  umask(old);
  struct stat st {};
  ASSERT_EQ(stat(settings_path()->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(SettingsFile, AFailedWriteKeepsTheOldContentAndNoTemporaryFile) {
  save_settings(json{{"zone", "UTC"}});
  // A file size limit makes the write of the longer text fail, whoever runs the test.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit tiny = old;
  // Only the soft limit drops, to 8 bytes, so restoring the old limit needs no privilege; the new
  // record's text is far longer than 8 bytes.
  tiny.rlim_cur = 8;
  setrlimit(RLIMIT_FSIZE, &tiny);
  save_settings(json{{"zone", "America/Argentina/Buenos_Aires"}});
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(read_file(*settings_path()), "{\n  \"zone\": \"UTC\"\n}");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(settings_path()->parent_path())) entries++;
  EXPECT_EQ(entries, 1);
}

// A value counts only when it is absolute; a relative, empty or null one falls back to the home
// folder joined with the suffix, and with no usable home there is no directory at all.
TEST(XdgDir, AbsoluteXdgValueElseHome) {
  EXPECT_EQ(xdg_dir("/x/conf", "/home/u", ".config"), std::filesystem::path("/x/conf"));
  EXPECT_EQ(xdg_dir("relative", "/home/u", ".config"), std::filesystem::path("/home/u/.config"));
  EXPECT_EQ(xdg_dir("", "/home/u", ".local/share"), std::filesystem::path("/home/u/.local/share"));
  EXPECT_EQ(xdg_dir(nullptr, "/home/u", ".config"), std::filesystem::path("/home/u/.config"));
  EXPECT_EQ(xdg_dir(nullptr, "", ".config"), std::nullopt);
  EXPECT_EQ(xdg_dir(nullptr, nullptr, ".config"), std::nullopt);
}

}  // namespace
}  // namespace orlimo
