// The kept files: where they live, their atomic replacement even when the writer is killed, the
// damaged file set aside under a free name, and the lock between processes.
#include "platform/keep.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "support/fixtures.h"
#include "support/system_fixture.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

class KeepTest : public testing::Test {
 protected:
  void SetUp() override { folder = test::MakeTempFolder(); }
  void TearDown() override { fs::remove_all(folder); }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string folder;
};

TEST(KeepFolders, FollowTheXdgVariablesAndHome) {
  struct Case {
    const char* xdg;   // nullptr: unset
    const char* home;  // nullptr: unset
    const char* data;
    const char* config;
  };
  const Case cases[] = {
      {"/x/base", "/home/u", "/x/base/kiuvola2004", "/x/base/kiuvola2004"},
      {"/x/base//", "/home/u", "/x/base/kiuvola2004", "/x/base/kiuvola2004"},
      {nullptr, "/home/u", "/home/u/.local/share/kiuvola2004", "/home/u/.config/kiuvola2004"},
      {"", "/home/u", "/home/u/.local/share/kiuvola2004", "/home/u/.config/kiuvola2004"},
      // A relative value is ignored, as if unset.
      {"rel/base", "/home/u", "/home/u/.local/share/kiuvola2004", "/home/u/.config/kiuvola2004"},
      {"./base", "/home/u/", "/home/u/.local/share/kiuvola2004", "/home/u/.config/kiuvola2004"},
      {"/x/base", nullptr, "/x/base/kiuvola2004", "/x/base/kiuvola2004"},
      // Nothing absolute: nowhere to keep files.
      {nullptr, nullptr, "", ""},
      {"rel", "relhome", "", ""},
      {"", "", "", ""},
      {"/", "/", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("XDG=") + (c.xdg ? c.xdg : "(unset)") +
                 " HOME=" + (c.home ? c.home : "(unset)"));
    ScopedEnv data("XDG_DATA_HOME", c.xdg), config("XDG_CONFIG_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(DataFolder(), c.data);
    EXPECT_EQ(ConfigFolder(), c.config);
  }
  // Each variable for its own folder.
  ScopedEnv data("XDG_DATA_HOME", "/d"), config("XDG_CONFIG_HOME", "/c"), home("HOME", "/h");
  EXPECT_EQ(DataFolder(), "/d/kiuvola2004");
  EXPECT_EQ(ConfigFolder(), "/c/kiuvola2004");
}

TEST_F(KeepTest, MakeFoldersMakesTheMissingPartsOnly) {
  std::string error;
  const std::string deep = folder + "/a/b/c";
  ASSERT_TRUE(MakeFolders(deep, error)) << error;
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(fs::status(folder + "/a").permissions() & fs::perms::all, fs::perms::owner_all);
  ASSERT_TRUE(MakeFolders(deep, error)) << error;  // already there

  test::WriteFile(folder + "/file", "x");
  error.clear();
  EXPECT_FALSE(MakeFolders(folder + "/file/sub", error));
  EXPECT_NE(error.find(folder + "/file/sub"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(MakeFolders(folder + "/file", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(MakeFolders("", error));
}

TEST_F(KeepTest, ReplaceFileWritesWholeAndLeavesNothingBeside) {
  const std::string path = folder + "/table";
  std::string error;
  ASSERT_TRUE(ReplaceFile(path, "first", error)) << error;
  EXPECT_EQ(test::ReadFile(path), "first");
  ASSERT_TRUE(ReplaceFile(path, std::string(100000, 'z'), error)) << error;
  EXPECT_EQ(test::ReadFile(path), std::string(100000, 'z'));
  ASSERT_TRUE(ReplaceFile(path, "", error)) << error;
  EXPECT_EQ(test::ReadFile(path), "");
  EXPECT_EQ(Names(), std::vector<std::string>{"table"});
}

TEST_F(KeepTest, ReplaceFileThatFailsKeepsTheOldAndRemovesTheNew) {
  // A folder in the way: the rename fails after the new file is written.
  const std::string path = folder + "/table";
  fs::create_directory(path);
  test::WriteFile(path + "/inside", "old");
  std::string error;
  EXPECT_FALSE(ReplaceFile(path, "new", error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_EQ(Names(), std::vector<std::string>{"table"});
  EXPECT_EQ(test::ReadFile(path + "/inside"), "old");

  // No folder to write in.
  error.clear();
  EXPECT_FALSE(ReplaceFile(folder + "/missing/table", "new", error));
  EXPECT_FALSE(error.empty());
}

// A writer killed at any moment leaves the old contents or the new, never a mix or nothing.
TEST_F(KeepTest, ReplaceFileKilledMidwayLeavesOldOrNew) {
  const std::string path = folder + "/table";
  const std::string contents[2] = {"A" + std::string(4 << 20, 'a') + "A",
                                   "B" + std::string(3 << 20, 'b') + "B"};
  std::string error;
  ASSERT_TRUE(ReplaceFile(path, contents[0], error)) << error;
  std::mt19937 random(2004);
  int sawNew = 0;
  for (int round = 0; round < 24; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string e;
      for (int i = 1;; ++i) ReplaceFile(path, contents[i % 2], e);
    }
    usleep(std::uniform_int_distribution<useconds_t>(0, 30000)(random));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string now = test::ReadFile(path);
    ASSERT_TRUE(now == contents[0] || now == contents[1])
        << "round " << round << ": " << now.size() << " bytes, starting " << now.substr(0, 1);
    sawNew += now == contents[1];
  }
  // What the killed writers left beside the table is only their unfinished new files.
  for (const std::string& name : Names())
    EXPECT_TRUE(name == "table" || name.rfind("table.new-", 0) == 0) << name;
  RecordProperty("rounds that ended on the other contents", sawNew);
}

TEST_F(KeepTest, SetAsideTakesAFreeName) {
  const std::string path = folder + "/scores.tsv";
  // Three damaged files set aside within one second take -2 and -3; a second that turns over
  // between them gives other names, so try again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    for (const std::string& name : Names()) fs::remove(folder + "/" + name);
    const std::time_t before = std::time(nullptr);
    std::string asides[3];
    for (int i = 0; i < 3; ++i) {
      test::WriteFile(path, "damaged " + std::to_string(i));
      std::string error;
      asides[i] = SetAside(path, error);
      ASSERT_FALSE(asides[i].empty()) << error;
      EXPECT_FALSE(fs::exists(path));
    }
    if (std::time(nullptr) != before) continue;
    std::tm utc{};
    gmtime_r(&before, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    const std::string base = path + ".damaged-" + stamp;
    EXPECT_EQ(asides[0], base);
    EXPECT_EQ(asides[1], base + "-2");
    EXPECT_EQ(asides[2], base + "-3");
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(test::ReadFile(asides[i]), "damaged " + std::to_string(i));
    return;
  }
  FAIL() << "the clock's second turned over in every attempt";
}

TEST_F(KeepTest, SetAsideOfAMissingFileSaysWhy) {
  std::string error;
  EXPECT_EQ(SetAside(folder + "/none", error), "");
  EXPECT_NE(error.find(folder + "/none"), std::string::npos) << error;
}

// Two processes that each read a count, wait, and write it one higher lose no update while each
// holds the lock over its read and write.
TEST_F(KeepTest, LockSerialisesTwoProcesses) {
  const std::string lock = folder + "/lock", count = folder + "/count";
  std::string error;
  ASSERT_TRUE(ReplaceFile(count, "0", error)) << error;
  constexpr int kEach = 40;
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < kEach; ++i) {
        std::string e;
        const int fd = Lock(lock, e);
        if (fd < 0) _exit(3);
        const int n = std::stoi(test::ReadFile(count));
        usleep(500);
        if (!ReplaceFile(count, std::to_string(n + 1), e)) _exit(4);
        Unlock(fd);
      }
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(test::ReadFile(count), std::to_string(2 * kEach));

  EXPECT_EQ(Lock(folder + "/missing/lock", error), -1);
  EXPECT_NE(error.find(folder + "/missing/lock"), std::string::npos) << error;
}

}  // namespace
}  // namespace kv::platform
