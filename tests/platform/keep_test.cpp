// The kept files: where they live, the folder opened once and no link inside it followed, the
// bounded lock, reading that tells a read error from damage, atomic replacement (synced, even
// when the writer is killed), the damaged file set aside under a free name, and the clean-up.
#include "platform/keep.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "fakes/fake_files.h"
#include "support/fixtures.h"
#include "support/system_fixture.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

// A umask for the test's length.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

fs::perms Mode(const std::string& path) {
  return fs::symlink_status(path).permissions() & fs::perms::all;
}

// Sets a file's last change a given number of seconds back.
void Age(const std::string& path, int seconds) {
  const timespec times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class KeepTest : public testing::Test {
 protected:
  void SetUp() override {
    root = test::MakeTempFolder();
    folder = root + "/kept";
    Result<KeptFolder> opened = KeptFolder::Open(folder);
    ASSERT_TRUE(opened) << opened.error();
    kept = std::move(*opened);
  }
  void TearDown() override { fs::remove_all(root); }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string root, folder;
  KeptFolder kept;
};

TEST(KeepFolders, FollowTheXdgVariablesAndHome) {
  struct Case {
    const char* xdg;     // nullptr: unset
    const char* home;    // nullptr: unset
    const char* data;    // nullptr: none
    const char* config;  // nullptr: none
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
      // The root is a folder like any other, as a home or as a base.
      {"/", "/home/u", "/kiuvola2004", "/kiuvola2004"},
      {"//", nullptr, "/kiuvola2004", "/kiuvola2004"},
      {nullptr, "/", "/.local/share/kiuvola2004", "/.config/kiuvola2004"},
      // Nothing absolute: nowhere to keep files.
      {nullptr, nullptr, nullptr, nullptr},
      {"rel", "relhome", nullptr, nullptr},
      {"", "", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("XDG=") + (c.xdg ? c.xdg : "(unset)") +
                 " HOME=" + (c.home ? c.home : "(unset)"));
    ScopedEnv data("XDG_DATA_HOME", c.xdg), config("XDG_CONFIG_HOME", c.xdg), home("HOME", c.home);
    const auto folder = [](const char* name) {
      return name ? std::optional<std::string>(name) : std::nullopt;
    };
    EXPECT_EQ(DataFolder(), folder(c.data));
    EXPECT_EQ(ConfigFolder(), folder(c.config));
  }
  // Each variable for its own folder.
  ScopedEnv data("XDG_DATA_HOME", "/d"), config("XDG_CONFIG_HOME", "/c"), home("HOME", "/h");
  EXPECT_EQ(DataFolder(), "/d/kiuvola2004");
  EXPECT_EQ(ConfigFolder(), "/c/kiuvola2004");
}

// Folders 0700 and files 0600, whatever the umask.
TEST_F(KeepTest, ModesAreThePlayersAloneWhateverTheUmask) {
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    const ScopedUmask umasked(mask);
    const std::string deep = root + "/u" + std::to_string(mask) + "/a/b";
    Result<KeptFolder> made = KeptFolder::Open(deep);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(Mode(root + "/u" + std::to_string(mask)), fs::perms::owner_all);
    EXPECT_EQ(Mode(deep), fs::perms::owner_all);
    Result<KeptFolder> inside = made->Inside("demos");
    ASSERT_TRUE(inside) << inside.error();
    EXPECT_EQ(Mode(deep + "/demos"), fs::perms::owner_all);
    ASSERT_TRUE(ReplaceKept(*made, "table", "x"));
    EXPECT_EQ(Mode(deep + "/table"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(PutNew(
        *inside, [] { return std::string("d"); }, "x"));
    EXPECT_EQ(Mode(deep + "/demos/d"), fs::perms::owner_read | fs::perms::owner_write);
  }
  // What is in the way of a folder: said, with its name.
  test::WriteFile(root + "/file", "x");
  for (const std::string& bad : {root + "/file/sub", root + "/file", std::string()}) {
    const Result<KeptFolder> made = KeptFolder::Open(bad);
    EXPECT_FALSE(made) << bad;
    if (!bad.empty()) {
      EXPECT_NE(made.error().find(bad), std::string::npos) << made.error();
    }
  }
}

// The game's folder may be a link (a player keeps it elsewhere); once open, the game works in the
// folder it opened, so that a link swapped in for it cannot send a write elsewhere.
TEST_F(KeepTest, TheFolderIsOpenedOnceAndALinkToItIsFollowed) {
  fs::create_directory(root + "/elsewhere");
  fs::create_directory_symlink(root + "/elsewhere", root + "/linked");
  Result<KeptFolder> linked = KeptFolder::Open(root + "/linked");
  ASSERT_TRUE(linked) << linked.error();
  ASSERT_TRUE(ReplaceKept(*linked, "table", "through the link"));
  EXPECT_EQ(test::ReadFile(root + "/elsewhere/table"), "through the link");

  fs::rename(folder, root + "/moved");
  fs::create_directory(root + "/outside");
  fs::create_directory_symlink(root + "/outside", folder);
  ASSERT_TRUE(ReplaceKept(kept, "table", "in the opened folder"));
  EXPECT_EQ(test::ReadFile(root + "/moved/table"), "in the opened folder");
  EXPECT_TRUE(fs::is_empty(root + "/outside"));
}

// Inside the folder no link is followed: a demos folder, a lock or a table that is a link.
TEST_F(KeepTest, NoLinkInsideTheFolderIsFollowedWrittenThroughOrReplaced) {
  fs::create_directory(root + "/outside");
  test::WriteFile(root + "/outside/table", "theirs");
  fs::create_directory_symlink(root + "/outside", folder + "/demos");
  const Result<KeptFolder> demos = kept.Inside("demos");
  ASSERT_FALSE(demos);
  EXPECT_NE(demos.error().find("symbolic link"), std::string::npos) << demos.error();

  // A dangling lock link would make a file at its target.
  fs::create_symlink(root + "/outside/made-by-lock", folder + "/scores.lock");
  const Result<KeptLock> lock = KeptLock::Take(kept, "scores.lock");
  ASSERT_FALSE(lock);
  EXPECT_NE(lock.error().find("symbolic link"), std::string::npos) << lock.error();
  EXPECT_FALSE(fs::exists(root + "/outside/made-by-lock"));

  // A table that is a link is read through, and never replaced.
  fs::create_symlink(root + "/outside/table", folder + "/table");
  const Result<KeptRead> read = ReadKept(kept, "table", 100);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->state, KeptRead::State::Link);
  EXPECT_EQ(read->bytes, "theirs");
  const Result<Kept> replaced = ReplaceKept(kept, "table", "ours");
  ASSERT_FALSE(replaced);
  EXPECT_NE(replaced.error().find("symbolic link"), std::string::npos) << replaced.error();
  EXPECT_TRUE(fs::is_symlink(folder + "/table"));
  EXPECT_EQ(test::ReadFile(root + "/outside/table"), "theirs");
  EXPECT_FALSE(RemoveIfOlder(kept, "table", 0));
  EXPECT_TRUE(fs::is_symlink(folder + "/table"));
}

// Only a file read whole is judged; any failure to open or read it is said and changes nothing.
TEST_F(KeepTest, ReadingTellsAReadErrorFromAFile) {
  test::WriteFile(folder + "/table", "contents");
  {
    fake::Files files;
    files.openat = [first = true](const std::string& name, int) mutable {
      return name == "table" && std::exchange(first, false) ? EINTR : 0;
    };
    const Result<KeptRead> read = ReadKept(kept, "table", 100);
    ASSERT_TRUE(read) << "EINTR is tried again: " << read.error();
    EXPECT_EQ(read->bytes, "contents");
  }
  struct Case {
    const char* name;
    int openError, readError;
  };
  for (const Case& c :
       {Case{"EIO opening", EIO, 0}, Case{"EMFILE", EMFILE, 0}, Case{"EACCES", EACCES, 0},
        Case{"ENOMEM", ENOMEM, 0}, Case{"EIO reading", 0, EIO}}) {
    SCOPED_TRACE(c.name);
    fake::Files files;
    files.openat = [&](const std::string&, int) { return c.openError; };
    files.read = [&] { return c.readError; };
    const Result<KeptRead> read = ReadKept(kept, "table", 100);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find(folder + "/table"), std::string::npos) << read.error();
    EXPECT_NE(read.error().find(std::strerror(c.openError ? c.openError : c.readError)),
              std::string::npos)
        << read.error();
  }
  EXPECT_EQ(test::ReadFile(folder + "/table"), "contents");

  // Missing, too large, and not a regular file (a FIFO does not wait for a writer).
  EXPECT_EQ(ReadKept(kept, "none", 100)->state, KeptRead::State::Missing);
  EXPECT_EQ(ReadKept(kept, "table", 4)->state, KeptRead::State::TooLarge);
  ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
  const Result<KeptRead> fifo = ReadKept(kept, "fifo", 100);
  ASSERT_FALSE(fifo);
  EXPECT_NE(fifo.error().find("not a regular file"), std::string::npos) << fifo.error();
}

// The new file is synced before it is renamed into place, and the folder after.
TEST_F(KeepTest, ReplacingSyncsTheNewFileThenTheFolder) {
  fake::Files files;
  const Result<Kept> replaced = ReplaceKept(kept, "table", "first");
  ASSERT_TRUE(replaced) << replaced.error();
  EXPECT_EQ(replaced->unsynced, "");
  EXPECT_EQ(files.fsyncsOfFiles, 1);
  EXPECT_EQ(files.fsyncsOfFolders, 1);
  std::vector<std::string> order;
  for (const std::string& call : files.log)
    if (call.rfind("fsync", 0) == 0 || call.rfind("rename", 0) == 0) order.push_back(call);
  EXPECT_EQ(order, (std::vector<std::string>{"fsync file", "rename table", "fsync folder"}));

  files.log.clear();
  files.fsyncsOfFiles = files.fsyncsOfFolders = 0;
  ASSERT_TRUE(PutNew(
      kept, [] { return std::string("demo"); }, "d"));
  EXPECT_EQ(files.fsyncsOfFiles, 1);
  EXPECT_EQ(files.fsyncsOfFolders, 1);
  EXPECT_EQ(test::ReadFile(folder + "/table"), "first");
  EXPECT_EQ(Names(), (std::vector<std::string>{"demo", "table"}));
}

// A failure before the rename leaves the old file and removes the new; one after it (the
// folder's sync) leaves the new file in place and says so.
TEST_F(KeepTest, AFailedReplaceKeepsTheOldAndAFailedFolderSyncTheNew) {
  test::WriteFile(folder + "/table", "old");
  struct Case {
    const char* name;
    std::function<int(bool)> fsync;
    std::function<int()> write;
  };
  const Case cases[] = {
      {"full disk", nullptr, [] { return ENOSPC; }},
      {"the file's sync", [](bool folder) { return folder ? 0 : EIO; }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Files files;
    files.fsync = c.fsync;
    files.write = c.write;
    const Result<Kept> replaced = ReplaceKept(kept, "table", "new");
    ASSERT_FALSE(replaced);
    EXPECT_NE(replaced.error().find(folder), std::string::npos) << replaced.error();
    EXPECT_EQ(test::ReadFile(folder + "/table"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"table"});
  }
  fake::Files files;
  files.fsync = [](bool folder) { return folder ? EIO : 0; };
  const Result<Kept> replaced = ReplaceKept(kept, "table", "new");
  ASSERT_TRUE(replaced) << replaced.error();
  EXPECT_NE(replaced->unsynced.find(std::strerror(EIO)), std::string::npos) << replaced->unsynced;
  EXPECT_EQ(test::ReadFile(folder + "/table"), "new");
}

// A writer killed at any moment leaves the old contents or the new, never a mix or nothing.
TEST_F(KeepTest, AWriterKilledMidwayLeavesOldOrNew) {
  const std::string contents[2] = {"A" + std::string(4 << 20, 'a') + "A",
                                   "B" + std::string(3 << 20, 'b') + "B"};
  ASSERT_TRUE(ReplaceKept(kept, "table", contents[0]));
  std::mt19937 random(2004);
  for (int round = 0; round < 24; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 1;; ++i) (void)ReplaceKept(kept, "table", contents[i % 2]);
    }
    usleep(std::uniform_int_distribution<useconds_t>(0, 30000)(random));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::string now = test::ReadFile(folder + "/table");
    ASSERT_TRUE(now == contents[0] || now == contents[1])
        << "round " << round << ": " << now.size() << " bytes, starting " << now.substr(0, 1);
  }
  // What the killed writers left beside the table is only new files of the game's own form.
  for (const std::string& name : Names())
    EXPECT_TRUE(name == "table" || IsNewFileName(name)) << name;
}

// The clean-up removes only the game's own new files, and only once they are a minute old.
TEST_F(KeepTest, TheCleanUpTakesOnlyTheGamesOwnOldNewFiles) {
  const std::string stale = ".kiuvola2004-0123456789abcdef.new";
  const std::string young = ".kiuvola2004-fedcba9876543210.new";
  const std::string linkOfTheForm = ".kiuvola2004-00000000000000ff.new";
  ASSERT_TRUE(IsNewFileName(stale));
  test::WriteFile(folder + "/" + stale, "");
  test::WriteFile(folder + "/" + young, "");
  fs::create_directory(root + "/outside");
  test::WriteFile(root + "/outside/precious", "theirs");
  fs::create_symlink(root + "/outside/precious", folder + "/" + linkOfTheForm);
  const std::vector<std::string> theirs = {
      "notes.new-draft.txt", "table.new-ABC123", ".kiuvola2004-0123456789ABCDEF.new",
      ".kiuvola2004-0123456789abcde.new", ".kiuvola2004-0123456789abcdef.new~"};
  for (const std::string& name : theirs) test::WriteFile(folder + "/" + name, "theirs");
  for (const std::string& name : Names()) Age(folder + "/" + name, 120);
  Age(folder + "/" + young, 10);
  RemoveLeftovers(kept);
  std::vector<std::string> expected = theirs;
  expected.push_back(young);
  expected.push_back(linkOfTheForm);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(test::ReadFile(root + "/outside/precious"), "theirs");
}

// A damaged file goes aside under a name that no other file has, also where there are no hard
// links and the rename must refuse to replace.
TEST_F(KeepTest, SetAsideNeverOverwrites) {
  for (const bool hardLinks : {true, false}) {
    SCOPED_TRACE(hardLinks ? "hard links" : "no hard links");
    fake::Files files;
    if (!hardLinks) files.linkat = [](const std::string&) { return EPERM; };
    // Three damaged files set aside within one second take -2 and -3; a second that turns over
    // between them gives other names, so try again.
    bool sameSecond = false;
    for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
      for (const std::string& name : Names()) fs::remove(folder + "/" + name);
      const std::time_t before = std::time(nullptr);
      std::string asides[3];
      for (int i = 0; i < 3; ++i) {
        test::WriteFile(folder + "/scores.tsv", "damaged " + std::to_string(i));
        const Result<std::string> aside = SetAside(kept, "scores.tsv");
        ASSERT_TRUE(aside) << aside.error();
        asides[i] = *aside;
        EXPECT_FALSE(fs::exists(folder + "/scores.tsv"));
      }
      if (std::time(nullptr) != before) continue;
      sameSecond = true;
      std::tm utc{};
      gmtime_r(&before, &utc);
      char stamp[32];
      std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
      const std::string base = std::string("scores.tsv.damaged-") + stamp;
      EXPECT_EQ(asides[0], base);
      EXPECT_EQ(asides[1], base + "-2");
      EXPECT_EQ(asides[2], base + "-3");
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(test::ReadFile(folder + "/" + asides[i]), "damaged " + std::to_string(i));
    }
    EXPECT_TRUE(sameSecond) << "the clock's second turned over in every attempt";
  }
  const Result<std::string> missing = SetAside(kept, "none");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find(folder + "/none"), std::string::npos) << missing.error();
}

// A new name is never one that is taken: the next is tried.
TEST_F(KeepTest, PutNewTakesANameNoFileHas) {
  test::WriteFile(folder + "/taken", "theirs");
  int asked = 0;
  const Result<Kept> put = PutNew(
      kept, [&] { return ++asked == 1 ? std::string("taken") : std::string("free"); }, "ours");
  ASSERT_TRUE(put) << put.error();
  EXPECT_EQ(put->name, "free");
  EXPECT_EQ(test::ReadFile(folder + "/taken"), "theirs");
  EXPECT_EQ(test::ReadFile(folder + "/free"), "ours");
  EXPECT_EQ(Names(), (std::vector<std::string>{"free", "taken"}));
}

// Two processes that each read a count, wait, and write it one higher lose no update while each
// holds the lock over its read and write.
TEST_F(KeepTest, TheLockSerialisesTwoProcesses) {
  ASSERT_TRUE(ReplaceKept(kept, "count", "0"));
  constexpr int kEach = 40;
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < kEach; ++i) {
        const Result<KeptLock> lock = KeptLock::Take(kept, "lock", {}, 60000);
        if (!lock) _exit(3);
        const int n = std::stoi(test::ReadFile(folder + "/count"));
        usleep(500);
        if (!ReplaceKept(kept, "count", std::to_string(n + 1))) _exit(4);
      }
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(test::ReadFile(folder + "/count"), std::to_string(2 * kEach));
}

// A lock that another holds is waited for a bounded time, the caller's wait called meanwhile;
// the caller may give up at once. The lock's file is ours alone.
TEST_F(KeepTest, TheLockWaitIsBoundedAndTheCallerCanGiveUp) {
  const int holder = open((folder + "/lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  int waits = 0;
  const Result<KeptLock> timedOut = KeptLock::Take(
      kept, "lock", [&] { return ++waits > 0; }, 50);
  ASSERT_FALSE(timedOut);
  EXPECT_NE(timedOut.error().find("locked"), std::string::npos) << timedOut.error();
  EXPECT_GE(waits, 1);
  waits = 0;
  const Result<KeptLock> stopped = KeptLock::Take(
      kept, "lock", [&] { return ++waits < 3; }, 60000);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(waits, 3);
  // Freed while the caller waits: taken.
  const Result<KeptLock> freed = KeptLock::Take(
      kept, "lock", [&] { return flock(holder, LOCK_UN) == 0; }, 60000);
  EXPECT_TRUE(freed) << freed.error();
  close(holder);
  EXPECT_EQ(Mode(folder + "/lock"), fs::perms::owner_read | fs::perms::owner_write);

  ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
  const Result<KeptLock> fifo = KeptLock::Take(kept, "fifo");
  ASSERT_FALSE(fifo);
  EXPECT_NE(fifo.error().find("not a regular file"), std::string::npos) << fifo.error();
}

}  // namespace
}  // namespace kv::platform
