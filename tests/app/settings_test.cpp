// The settings file on disk: where it is looked for, read with its faults named, and a setting
// written back with the player's lines kept, an unreadable file set aside.
#include "app/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "fakes/fake_files.h"
#include "support/fixtures.h"

namespace kv::app {
namespace {

namespace fs = std::filesystem;

// What storing said: its note (empty when all went well), or "failed: " and why.
std::string Said(const Result<std::string>& stored) {
  return stored ? *stored : "failed: " + stored.error();
}

class SettingsOnDisk : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    root_ = test::MakeTempFolder();
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    path_ = root_ + "/config/kiuvola2004/kiuvola2004.conf";
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
    fs::remove_all(root_);
  }
  std::string root_;
  std::string path_;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(SettingsOnDisk, TheFileIsLookedForUnderTheConfigFolder) {
  EXPECT_EQ(SettingsPath(), path_);
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/player", 1);
  EXPECT_EQ(SettingsPath(), "/home/player/.config/kiuvola2004/kiuvola2004.conf");
  setenv("XDG_CONFIG_HOME", "relative/folder", 1);  // ignored, as the XDG rules say
  EXPECT_EQ(SettingsPath(), "/home/player/.config/kiuvola2004/kiuvola2004.conf");
  unsetenv("HOME");
  EXPECT_EQ(SettingsPath(), std::nullopt);
}

TEST_F(SettingsOnDisk, LoadingUsesTheGoodLinesAndNamesTheBadOnesByFileAndLine) {
  Options options;
  EXPECT_TRUE(LoadSettings(path_, options).empty()) << "a missing file is no fault";
  EXPECT_EQ(options.speed, 100);

  fs::create_directories(fs::path(path_).parent_path());
  test::WriteFile(path_, "# practice\nspeed=50\nscale=9\nmute=true\n");
  const std::vector<std::string> problems = LoadSettings(path_, options);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], path_ + ":3: 'scale' wants a whole number from 1 to 4, not '9'");
  EXPECT_EQ(options.speed, 50);
  EXPECT_EQ(options.scale, 1);
  EXPECT_TRUE(options.mute);

  // A file that cannot be read is named, and none of it is used.
  fs::remove(path_);
  fs::create_directory(path_);
  Options untouched;
  const std::vector<std::string> unread = LoadSettings(path_, untouched);
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_EQ(unread[0].rfind(path_ + ": cannot be read (", 0), 0u) << unread[0];
}

TEST_F(SettingsOnDisk, StoringMakesTheFileThenChangesOnlyItsOwnLine) {
  EXPECT_EQ(Said(StoreSetting(path_, "fullscreen", "true")), "");
  EXPECT_EQ(test::ReadFile(path_), "fullscreen=true\n");
  struct stat folder {};
  ASSERT_EQ(stat(fs::path(path_).parent_path().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);

  test::WriteFile(path_, "# my settings\nspeed = 50   # practice\nfullscreen=true\nodd line\n");
  EXPECT_EQ(Said(StoreSetting(path_, "fullscreen", "false")), "");
  EXPECT_EQ(Said(StoreSetting(path_, "mute", "true")), "");
  EXPECT_EQ(test::ReadFile(path_),
            "# my settings\nspeed = 50   # practice\nfullscreen=false\nodd line\nmute=true\n");
  // Nothing else is left in the folder but the file and its lock.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(path_).parent_path())) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(name == "kiuvola2004.conf" || name == "kiuvola2004.conf.lock") << name;
    ++entries;
  }
  EXPECT_EQ(entries, 2);
}

TEST_F(SettingsOnDisk, AFileThatCannotBeReadIsSetAsideNotOverwritten) {
  fs::create_directories(fs::path(path_).parent_path());
  const std::string huge(100 * 1024, 'x');  // far beyond any settings file
  test::WriteFile(path_, huge);
  EXPECT_EQ(Said(StoreSetting(path_, "mute", "true")), "");
  EXPECT_EQ(test::ReadFile(path_), "mute=true\n");
  int aside = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(path_).parent_path())) {
    const std::string name = entry.path().filename();
    if (name.rfind("kiuvola2004.conf.damaged-", 0) != 0) continue;
    ++aside;
    EXPECT_EQ(test::ReadFile(entry.path()), huge);
  }
  EXPECT_EQ(aside, 1);

  // Where the folder cannot be made, it says why and writes nothing.
  test::WriteFile(root_ + "/file", "");
  const Result<std::string> failed =
      StoreSetting(root_ + "/file/kiuvola2004/kiuvola2004.conf", "mute", "1");
  EXPECT_FALSE(failed);
  EXPECT_NE(failed.error(), "");
}

// Two games that change a setting at once: each reads the file under the lock, so neither change
// is lost; the new file and the folder are synced.
TEST_F(SettingsOnDisk, AChangeMadeWhileWaitingForTheLockIsKept) {
  fs::create_directories(fs::path(path_).parent_path());
  test::WriteFile(path_, "# mine\nspeed = 50\n");
  fake::Files files;
  // The other game holds the lock at the first try, and writes its change meanwhile.
  files.flock = [&, first = true]() mutable {
    if (!std::exchange(first, false)) return 0;
    test::WriteFile(path_, "# mine\nspeed = 50\nmute=true\n");
    return EWOULDBLOCK;
  };
  EXPECT_EQ(Said(StoreSetting(path_, "fullscreen", "true")), "");
  EXPECT_EQ(test::ReadFile(path_), "# mine\nspeed = 50\nmute=true\nfullscreen=true\n");
  EXPECT_EQ(files.fsyncsOfFiles, 1);
  EXPECT_EQ(files.fsyncsOfFolders, 1);
}

// The settings file a link: read, never replaced. A read error: the file stays. Leftovers of a
// killed write go; the file is the player's alone whatever the umask.
TEST_F(SettingsOnDisk, TheFileIsNeverReplacedThroughALinkOrOnAReadError) {
  const std::string folder = fs::path(path_).parent_path();
  fs::create_directories(folder);
  test::WriteFile(root_ + "/theirs.conf", "mute=false\n");
  fs::create_symlink(root_ + "/theirs.conf", path_);
  std::string error = Said(StoreSetting(path_, "mute", "true"));
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(test::ReadFile(root_ + "/theirs.conf"), "mute=false\n");
  Options options;
  EXPECT_TRUE(LoadSettings(path_, options).empty());
  fs::remove(path_);

  test::WriteFile(path_, "speed=50\n");
  {
    fake::Files files;
    files.openat = [](const std::string& name, int) {
      return name == "kiuvola2004.conf" ? EIO : 0;
    };
    error = Said(StoreSetting(path_, "mute", "true"));
    EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << error;
  }
  EXPECT_EQ(test::ReadFile(path_), "speed=50\n");

  const std::string leftover = folder + "/.kiuvola2004-0123456789abcdef.new";
  test::WriteFile(leftover, "half");
  const timespec old[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, leftover.c_str(), old, 0), 0);
  const mode_t mask = umask(0);
  error = Said(StoreSetting(path_, "mute", "true"));
  umask(mask);
  EXPECT_EQ(error, "");
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // The folder not synced after the rename: the setting is kept, and the note says so.
  fake::Files files;
  files.fsync = [](bool isFolder) { return isFolder ? EIO : 0; };
  error = Said(StoreSetting(path_, "mute", "false"));
  EXPECT_EQ(error.rfind("kept, but perhaps not yet on disk", 0), 0u) << error;
  EXPECT_EQ(test::ReadFile(path_), "speed=50\nmute=false\n");
}

}  // namespace
}  // namespace kv::app
