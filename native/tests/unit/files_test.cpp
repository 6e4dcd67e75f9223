/*
 * Tests the store's file helpers: matching a temporary file's name to the process that wrote it,
 * removing temporaries left by dead writers, and the mode of an atomically written file. The Dir
 * fixture gives each test a fresh mkdtemp directory and removes it, with everything in it,
 * afterwards.
 */
#include "lib/store/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <vector>

namespace orlimo {
namespace {

namespace fs = std::filesystem;

class Dir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/orlimo-files-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
  fs::path dir_;
};

TEST(TemporaryOwner, OnlyTheWritersOwnNames) {
  struct Case {
    const char* name;
    std::optional<long> pid;
  };
  // A temporary's name is the base name, ".tmp.", a digit run taken as the pid, a dot and another
  // digit run; an empty or non-digit run, an extra part, another or prefixed base, or a ten-digit
  // pid gives no owner.
  const Case cases[] = {
      {"account.json.tmp.1234.0", 1234},
      {"account.json.tmp.7.42", 7},
      {"account.json", std::nullopt},
      {"account.json.tmp.", std::nullopt},
      {"account.json.tmp.12", std::nullopt},
      {"account.json.tmp.12.", std::nullopt},
      {"account.json.tmp..3", std::nullopt},
      {"account.json.tmp.1x.3", std::nullopt},
      {"account.json.tmp.12.3.4", std::nullopt},
      {"account.json.tmp.1234567890.0", std::nullopt},  // longer than any pid
      {"settings.json.tmp.12.3", std::nullopt},
      {"xaccount.json.tmp.12.3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(temporary_owner(c.name, "account.json"), c.pid) << c.name;
}

TEST_F(Dir, StaleTemporariesOfDeadWritersGo) {
  // The child exits at once and waitpid reaps it, so its pid names a process no longer running
  // when the temporaries are judged.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);  // a pid that no longer runs
  const std::string dead = std::to_string(child), alive = std::to_string(getpid());
  const std::string stale = "account.json.tmp." + dead + ".0";
  // pid 1 and this process are alive; other stores' files are theirs to clean.
  const std::vector<std::string> kept = {"account.json", "account.json.tmp." + alive + ".3", "account.json.tmp.1.0",
                                         "settings.json.tmp." + dead + ".0", "notes.txt"};
  touch(stale);
  for (const auto& name : kept) touch(name);
  remove_stale_temporaries(dir_ / "account.json");
  EXPECT_FALSE(fs::exists(dir_ / stale));
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
}

TEST_F(Dir, OwnerOnlyIs0600WhateverTheUmaskAndTheOldFile) {
  const fs::path file = dir_ / "account.json";
  touch("account.json");
  ::chmod(file.c_str(), 0644);
  // With umask 0 and an old file at 0644, an inherited mode would stay readable by others, so 0600
  // shows owner_only sets the mode itself; the umask is restored before the ASSERT below could end
  // the test.
  const mode_t old = ::umask(0);
  EXPECT_TRUE(write_file_atomic(file, "{}", FileMode::owner_only));
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(read_file(file), "{}");
}

}  // namespace
}  // namespace orlimo
