/*
 * Tests the start log: the text of one line, the rotation threshold, and how append_log creates,
 * extends, rotates or silently skips orlimo.log. A log above 524288 bytes becomes orlimo.old.log,
 * replacing any old one, and the new line starts a fresh orlimo.log.
 */
#include "lib/store/log_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "lib/store/files.h"

namespace orlimo {
namespace {

namespace fs = std::filesystem;

TEST(LogLine, SecondsSpaceMessageNewline) {
  // A line is the seconds, a space, the message and a newline.
  EXPECT_EQ(log_line(1730793600, start_message(true)), "1730793600 start 0.1.2 trusted=true\n");
  EXPECT_EQ(log_line(0, "x"), "0 x\n");
  // A clock before the epoch writes 0.
  EXPECT_EQ(log_line(-5, "start 0.1.2 trusted=true"), "0 start 0.1.2 trusted=true\n");
}

TEST(LogRotation, OnlyAboveTheLimit) {
  EXPECT_FALSE(needs_rotation(0));
  EXPECT_FALSE(needs_rotation(524288));
  EXPECT_TRUE(needs_rotation(524289));
}

class LogDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orlimo-log-XXXXXX";
    root_ = mkdtemp(tmpl);
    // The log directory sits two levels under the temporary root and is not created here, so the
    // first append must create it.
    dir_ = root_ / "data" / "logs";
  }
  void TearDown() override { fs::remove_all(root_); }
  void fill(const fs::path& file, std::size_t bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
  }
  fs::path root_, dir_;
};

TEST_F(LogDir, FirstStartCreatesTheDirectoryWithOneLine) {
  append_log(dir_, "1 start\n");
  EXPECT_EQ(read_file(dir_ / "orlimo.log"), "1 start\n");
  append_log(dir_, "2 start\n");
  EXPECT_EQ(read_file(dir_ / "orlimo.log"), "1 start\n2 start\n");
  EXPECT_FALSE(fs::exists(dir_ / "orlimo.old.log"));
}

TEST_F(LogDir, ALogOfExactlyTheLimitIsKept) {
  fill(dir_ / "orlimo.log", 524288);
  append_log(dir_, "1 start\n");
  // The full 524288 bytes stay and the 8-byte line is appended, since rotation needs at least one
  // byte more.
  EXPECT_EQ(fs::file_size(dir_ / "orlimo.log"), 524288u + 8);
  EXPECT_FALSE(fs::exists(dir_ / "orlimo.old.log"));
}

TEST_F(LogDir, OneByteMoreIsRotatedReplacingTheOldLog) {
  fill(dir_ / "orlimo.log", 524289);
  fill(dir_ / "orlimo.old.log", 10);
  append_log(dir_, "1 start\n");
  EXPECT_EQ(read_file(dir_ / "orlimo.log"), "1 start\n");
  EXPECT_EQ(fs::file_size(dir_ / "orlimo.old.log"), 524289u);
}

TEST_F(LogDir, AnUnwritableDirectoryIsSilent) {
  // With a file at root/data the directory cannot be made; append_log writes nothing and, for the
  // test to pass, throws nothing.
  fill(root_ / "data", 1);  // a file where the directory should be
  append_log(dir_, "1 start\n");
  EXPECT_FALSE(fs::exists(dir_ / "orlimo.log"));
}

}  // namespace
}  // namespace orlimo
