// The best scores' table: its text, its order, and its file, which survives damage, a newer
// version, a folder that cannot be written, two games lost at once and a writer killed midway.
#include "play/scores.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/fake_files.h"
#include "platform/keep.h"
#include "support/fixtures.h"

namespace kv::scores {
namespace {

namespace fs = std::filesystem;

Game G(std::int32_t points, int speed, const std::string& ended, const std::string& demo = "-") {
  Game g;
  g.points = points;
  g.level = 1 + points / 72;
  g.ticks = 1000 + points;
  g.speed = speed;
  g.ended = ended;
  g.demo = demo;
  return g;
}

// Sets a file's last change a given number of seconds back.
void Age(const std::string& path, int seconds) {
  const timespec times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string T(int second) {
  char text[32];
  std::snprintf(text, sizeof text, "2026-12-18T21:30:%02dZ", second);
  return text;
}

TEST(ScoreTable, ReadsItsOwnTextAndRefusesAnyOther) {
  const std::vector<Game> games = {G(152, 100, T(5), "a.kvdemo"), G(0, 50, T(6))};
  const std::string text = FormatTable(games);
  EXPECT_EQ(text,
            "# kiuvola2004 scores 1\n"
            "152\t3\t1152\t100\t2026-12-18T21:30:05Z\ta.kvdemo\n"
            "0\t1\t1000\t50\t2026-12-18T21:30:06Z\t-\n");
  const Result<std::vector<Game>> read = ParseTable(text);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ(FormatTable(*read), text);
  const Result<std::vector<Game>> none = ParseTable("# kiuvola2004 scores 1\n");
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());

  // What a table's text is read as: its games, damage, or a newer table, which is not read.
  enum class TableRead { Read, Damaged, Newer };
  struct Case {
    const char* name;
    std::string text;
    TableRead expected;
  };
  const std::string head = "# kiuvola2004 scores 1\n";
  const Case cases[] = {
      {"empty", "", TableRead::Damaged},
      {"another file", "hello\n", TableRead::Damaged},
      {"first line not ended", "# kiuvola2004 scores 1", TableRead::Damaged},
      {"version 2", "# kiuvola2004 scores 2\nanything\n", TableRead::Newer},
      {"version 10", "# kiuvola2004 scores 10\n", TableRead::Newer},
      {"version 0", "# kiuvola2004 scores 0\n", TableRead::Damaged},
      {"version not a number", "# kiuvola2004 scores x\n", TableRead::Damaged},
      {"last line cut", head + "152\t3\t1152\t100\t2026-12-18T21:30:05Z\ta", TableRead::Damaged},
      {"five fields", head + "152\t3\t1152\t100\t2026-12-18T21:30:05Z\n", TableRead::Damaged},
      {"seven fields", head + "1\t1\t1\t100\t2026-12-18T21:30:05Z\t-\t-\n", TableRead::Damaged},
      {"negative points", head + "-2\t1\t1\t100\t2026-12-18T21:30:05Z\t-\n", TableRead::Damaged},
      {"points beyond 32 bits", head + "4294967296\t1\t1\t100\t2026-12-18T21:30:05Z\t-\n",
       TableRead::Damaged},
      {"speed 5", head + "2\t1\t1\t5\t2026-12-18T21:30:05Z\t-\n", TableRead::Damaged},
      {"a time of another form", head + "2\t1\t1\t100\t2026-12-18 21:30:05\t-\n",
       TableRead::Damaged},
      {"a demo in another folder", head + "2\t1\t1\t100\t2026-12-18T21:30:05Z\t../x\n",
       TableRead::Damaged},
      {"a blank line", head + "\n", TableRead::Damaged},
      {"a carriage return", head + "2\t1\t1\t100\t2026-12-18T21:30:05Z\t-\r\n", TableRead::Damaged},
      {"points above 16 bits", head + "40000\t1\t1\t100\t2026-12-18T21:30:05Z\t-\n",
       TableRead::Read},
      // An end time that never was.
      {"month 99", head + "2\t1\t1\t100\t2026-99-09T09:09:09Z\t-\n", TableRead::Damaged},
      {"all nines", head + "2\t1\t1\t100\t2026-99-99T99:99:99Z\t-\n", TableRead::Damaged},
      {"month 0", head + "2\t1\t1\t100\t2026-00-10T09:09:09Z\t-\n", TableRead::Damaged},
      {"day 0", head + "2\t1\t1\t100\t2026-01-00T09:09:09Z\t-\n", TableRead::Damaged},
      {"April 31", head + "2\t1\t1\t100\t2026-04-31T09:09:09Z\t-\n", TableRead::Damaged},
      {"29 February, not a leap year", head + "2\t1\t1\t100\t2026-02-29T09:09:09Z\t-\n",
       TableRead::Damaged},
      {"29 February, a leap year", head + "2\t1\t1\t100\t2028-02-29T09:09:09Z\t-\n",
       TableRead::Read},
      {"hour 24", head + "2\t1\t1\t100\t2026-01-10T24:00:00Z\t-\n", TableRead::Damaged},
      {"minute 60", head + "2\t1\t1\t100\t2026-01-10T23:60:00Z\t-\n", TableRead::Damaged},
      {"a leap second", head + "2\t1\t1\t100\t2016-12-31T23:59:60Z\t-\n", TableRead::Read},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::vector<Game>> games = ParseTable(c.text);
    const std::optional<int> newer = NewerTable(c.text);
    EXPECT_EQ(games   ? TableRead::Read
              : newer ? TableRead::Newer
                      : TableRead::Damaged,
              c.expected)
        << games.error();
    EXPECT_FALSE(games && newer);
  }
}

TEST(ScoreTable, KeepsTenForEachSpeedTheEarlierFirstAmongEquals) {
  std::vector<Game> games;
  bool kept = false;
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(Merge(games, G(10 * i, 100, T(i), "d" + std::to_string(i)), kept).empty());
    EXPECT_TRUE(kept);
  }
  // Another speed has a table of its own.
  Merge(games, G(1, 50, T(20)), kept);
  EXPECT_TRUE(kept);
  // Equal to the tenth, and later: not kept, and only it falls off.
  std::vector<Game> off = Merge(games, G(0, 100, T(30), "tie"), kept);
  EXPECT_FALSE(kept) << "0 ties with the tenth, which is earlier";
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(off[0].demo, "tie");
  // Above: the tenth falls off.
  off = Merge(games, G(45, 100, T(31)), kept);
  EXPECT_TRUE(kept);
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(off[0].demo, "d0");
  // A tie keeps the earlier game above the later one.
  Merge(games, G(90, 100, T(32), "late"), kept);
  EXPECT_TRUE(kept);
  std::vector<std::string> order;
  for (const Game& g : games) order.push_back(std::to_string(g.speed) + ":" + g.demo);
  const std::vector<std::string> expected = {"100:d9", "100:late", "100:d8", "100:d7",
                                             "100:d6", "100:d5",   "100:-",  "100:d4",
                                             "100:d3", "100:d2",   "50:-"};
  // d1 fell off for "late".
  EXPECT_EQ(order, expected);
}

// The table's folder under XDG_DATA_HOME, and what the game said on stderr.
class ScoreFile : public testing::Test {
 protected:
  void SetUp() override {
    root = test::MakeTempFolder();
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    folder = root + "/kiuvola2004";
    table = folder + "/scores.tsv";
    err = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(err);
    fs::remove_all(root);
  }
  Entry Enter(std::int32_t points, int speed = 100, std::time_t now = 1797629405) {
    Game g;
    g.points = points;
    g.level = 2;
    g.ticks = 500;
    g.speed = speed;
    return EnterGame(g, "demo of " + std::to_string(points), now, err);
  }
  // --scores: its exit status, and what it printed.
  int Print(std::string& shown) {
    std::FILE* out = std::tmpfile();
    const int status = PrintTable(out, err);
    std::rewind(out);
    shown.clear();
    for (int c; (c = std::fgetc(out)) != EOF;) shown.push_back(static_cast<char>(c));
    std::fclose(out);
    return status;
  }
  std::string Said() {
    std::fflush(err);
    std::rewind(err);
    std::string text;
    for (int c; (c = std::fgetc(err)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(err);
    err = std::tmpfile();
    return text;
  }
  std::vector<Game> Table() {
    Result<std::vector<Game>> games = ParseTable(test::ReadFile(table));
    EXPECT_TRUE(games) << games.error();
    return games ? std::move(*games) : std::vector<Game>{};
  }
  std::vector<std::string> Demos() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder + "/demos"))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string root, folder, table;
  std::FILE* err = nullptr;
};

TEST_F(ScoreFile, EachLossEntersTheTableWithItsDemoUntilItFallsOff) {
  Entry first = Enter(40);
  EXPECT_TRUE(first.tableKept);
  EXPECT_TRUE(first.record);
  EXPECT_EQ(Said(), "");
  std::vector<Game> games = Table();
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].points, 40);
  EXPECT_EQ(games[0].level, 2);
  EXPECT_EQ(games[0].ticks, 500);
  EXPECT_EQ(games[0].ended, "2026-12-18T21:30:05Z");
  EXPECT_EQ(test::ReadFile(folder + "/demos/" + games[0].demo), "demo of 40");

  Entry lower = Enter(30);
  EXPECT_FALSE(lower.record);
  EXPECT_EQ(lower.best, 40);
  Entry equal = Enter(40);
  EXPECT_FALSE(equal.record) << "a tie is no record";
  EXPECT_TRUE(Enter(10, 50).record) << "the first at its speed";
  EXPECT_TRUE(Enter(41).record);
  for (int i = 0; i < 20; ++i) Enter(100 + i);
  games = Table();
  int at100 = 0;
  std::vector<std::string> named;
  for (const Game& g : games) {
    at100 += g.speed == 100;
    EXPECT_TRUE(g.speed == 50 || g.points >= 110) << g.points;
    named.push_back(g.demo);
  }
  EXPECT_EQ(at100, kKeptPerSpeed);
  std::sort(named.begin(), named.end());
  EXPECT_EQ(Demos(), named) << "exactly the demos of the games in the table";
  // A game below all ten goes through the table but stays out, with no demo kept.
  EXPECT_TRUE(Enter(1).tableKept);
  EXPECT_EQ(Table().size(), games.size());
  EXPECT_EQ(Demos(), named);
}

TEST_F(ScoreFile, ADamagedTableIsSetAsideAndANewOneStarts) {
  fs::create_directories(folder);
  test::WriteFile(table, "not a table\n");
  const Entry entry = Enter(20);
  EXPECT_TRUE(entry.tableKept);
  EXPECT_TRUE(entry.record);
  auto asides = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename();
      if (name.rfind("scores.tsv.damaged-", 0) == 0) names.push_back(folder + "/" + name);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  ASSERT_EQ(asides().size(), 1u);
  const std::string aside = asides()[0];
  EXPECT_EQ(test::ReadFile(aside), "not a table\n");
  ASSERT_EQ(Table().size(), 1u);
  const std::string said = Said();
  EXPECT_NE(said.find(table + " is not a score table"), std::string::npos) << said;
  EXPECT_NE(said.find(aside), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  // Damaged once more: kept beside the first, which stays as it was.
  test::WriteFile(table, "# kiuvola2004 scores 1\nbroken\n");
  Enter(20);
  ASSERT_EQ(asides().size(), 2u);
  EXPECT_EQ(test::ReadFile(aside), "not a table\n");
  const std::string second = asides()[0] == aside ? asides()[1] : asides()[0];
  EXPECT_EQ(test::ReadFile(second), "# kiuvola2004 scores 1\nbroken\n");
  ASSERT_EQ(Table().size(), 1u);
}

TEST_F(ScoreFile, ANewerTableIsLeftAsItIs) {
  fs::create_directories(folder);
  const std::string newer = "# kiuvola2004 scores 2\nwhatever it holds\n";
  test::WriteFile(table, newer);
  const Entry entry = Enter(20);
  EXPECT_FALSE(entry.tableKept);
  EXPECT_EQ(test::ReadFile(table), newer);
  const std::string said = Said();
  EXPECT_NE(said.find(table), std::string::npos) << said;
  EXPECT_NE(said.find("newer"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  // --scores refuses it too, and says why.
  EXPECT_EQ(PrintTable(err, err), 1);
  EXPECT_EQ(test::ReadFile(table), newer);
}

TEST_F(ScoreFile, AFolderThatCannotBeWrittenLosesOnlyTheScores) {
  // A file where the folder should be: no user can write there, root included.
  test::WriteFile(root + "/blocked", "");
  setenv("XDG_DATA_HOME", (root + "/blocked").c_str(), 1);
  const Entry entry = Enter(20);
  EXPECT_FALSE(entry.tableKept);
  const std::string said = Said();
  EXPECT_EQ(said.rfind("kiuvola2004: scores are not kept: ", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  EXPECT_FALSE(Enter(20).tableKept);
  EXPECT_NE(Said().find("scores are not kept"), std::string::npos);
}

// Processes that lose games at the same moment all land: the lock covers read, merge and write.
TEST_F(ScoreFile, GamesLostAtOnceAllLand) {
  constexpr int kProcesses = 4, kEach = 5;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < kEach; ++i) {
        // Each at its own speed, so that all 20 stay.
        if (!Enter(p * 100 + i, 10 + p).tableKept) _exit(1);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(Table().size(), static_cast<std::size_t>(kProcesses * kEach));
  EXPECT_EQ(Demos().size(), static_cast<std::size_t>(kProcesses * kEach));
}

// A game killed while it writes the table leaves the old table or the new one.
TEST_F(ScoreFile, AWriterKilledMidwayLeavesAWholeTable) {
  Enter(1);
  std::mt19937 random(21);
  for (int round = 0; round < 12; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) Enter(i % 200, 10 + i % 91);
    }
    usleep(std::uniform_int_distribution<useconds_t>(1000, 40000)(random));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const Result<std::vector<Game>> games = ParseTable(test::ReadFile(table));
    ASSERT_TRUE(games) << "round " << round << ": " << games.error();
    ASSERT_FALSE(games->empty());
  }
  // What the killed writers left half-written goes with the next update, once a minute old.
  for (const std::string& in : {folder, folder + "/demos"})
    for (const auto& e : fs::directory_iterator(in)) Age(e.path(), 120);
  Enter(5);
  for (const std::string& in : {folder, folder + "/demos"})
    for (const auto& e : fs::directory_iterator(in))
      EXPECT_FALSE(platform::IsNewFileName(e.path().filename().string())) << e.path();
}

TEST_F(ScoreFile, PrintTableShowsEachSpeedOrSaysThereAreNone) {
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(PrintTable(out, err), 0);
  std::rewind(out);
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  EXPECT_NE(std::string(line).find("No games"), std::string::npos) << line;
  EXPECT_EQ(std::fgets(line, sizeof line, out), nullptr) << "one line";
  std::fclose(out);

  Enter(30);
  Enter(50);
  Enter(7, 40);
  out = std::tmpfile();
  EXPECT_EQ(PrintTable(out, err), 0);
  std::rewind(out);
  std::vector<std::string> lines;
  while (std::fgets(line, sizeof line, out)) lines.emplace_back(line);
  std::fclose(out);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NE(lines[0].find("speed 100%"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" 1.     50 points  level 2"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(folder + "/demos/"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(" 2.     30 points"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], "\n");
  EXPECT_NE(lines[4].find("speed 40%"), std::string::npos) << lines[4];
  EXPECT_NE(lines[5].find("7 points"), std::string::npos) << lines[5];
  EXPECT_EQ(Said(), "");
}

// The table's file cannot be opened or read for a moment, or at all: the good table stays as it
// is, untouched and not set aside, and the game says so in one line.
TEST_F(ScoreFile, AReadErrorIsNoDamage) {
  Enter(30);
  Enter(40);
  const std::string before = test::ReadFile(table);
  struct Case {
    const char* name;
    int openError, readError;
  };
  const Case cases[] = {{"EIO", EIO, 0},
                        {"EMFILE", EMFILE, 0},
                        {"ENOMEM", ENOMEM, 0},
                        {"EACCES", EACCES, 0},
                        {"read EIO", 0, EIO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Files files;
    files.openat = [&](const std::string& name, int) {
      return name == "scores.tsv" ? c.openError : 0;
    };
    files.read = [&] { return c.readError; };
    const Entry entry = Enter(50);
    EXPECT_FALSE(entry.tableKept);
    const std::string said = Said();
    EXPECT_NE(said.find(table), std::string::npos) << said;
    EXPECT_NE(said.find(std::strerror(c.openError ? c.openError : c.readError)), std::string::npos)
        << said;
    EXPECT_EQ(said.find("not a score table"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(test::ReadFile(table), before);
  }
  for (const auto& e : fs::directory_iterator(folder))
    EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << e.path();
  // Interrupted once: tried again, and the game lands.
  {
    fake::Files files;
    files.openat = [first = true](const std::string& name, int) mutable {
      return name == "scores.tsv" && std::exchange(first, false) ? EINTR : 0;
    };
    EXPECT_TRUE(Enter(50).tableKept);
  }
  EXPECT_EQ(Table().size(), 3u);
  EXPECT_EQ(Said(), "");
}

// Links inside the game's folder lead out of it: nothing through them is written or removed.
TEST_F(ScoreFile, NothingOutsideTheFolderIsTouched) {
  const std::string outside = root + "/outside";
  fs::create_directories(outside);
  fs::create_directories(folder);
  test::WriteFile(outside + "/precious.txt", "precious");
  test::WriteFile(outside + "/notes.new-draft.txt", "draft");
  for (const char* name : {"precious.txt", "notes.new-draft.txt"}) Age(outside + "/" + name, 3600);
  fs::create_directory_symlink(outside, folder + "/demos");
  // Ten games at full speed, the last of which names precious.txt and falls off with a better
  // game.
  std::vector<Game> games;
  for (int i = 0; i < 9; ++i) games.push_back(G(100 + i, 100, T(i)));
  games.push_back(G(1, 100, T(20), "precious.txt"));
  test::WriteFile(table, FormatTable(games));
  const Entry entry = Enter(500, 100);
  EXPECT_FALSE(entry.tableKept);
  const std::string said = Said();
  EXPECT_NE(said.find("symbolic link"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(test::ReadFile(outside + "/precious.txt"), "precious");
  EXPECT_EQ(test::ReadFile(outside + "/notes.new-draft.txt"), "draft");
  EXPECT_EQ(test::ReadFile(table), FormatTable(games));

  // The table itself a link: read, shown, never replaced; nothing through it written.
  fs::remove(folder + "/demos");
  const std::string theirs = outside + "/table.tsv";
  fs::rename(table, theirs);
  fs::create_symlink(theirs, table);
  EXPECT_FALSE(Enter(500, 100).tableKept);
  const std::string linkSaid = Said();
  EXPECT_NE(linkSaid.find("symbolic link"), std::string::npos) << linkSaid;
  EXPECT_EQ(std::count(linkSaid.begin(), linkSaid.end(), '\n'), 1) << linkSaid;
  EXPECT_TRUE(fs::is_symlink(table));
  EXPECT_EQ(test::ReadFile(theirs), FormatTable(games));
  std::string shown;
  EXPECT_EQ(Print(shown), 0);
  EXPECT_NE(shown.find(" 1.    108 points"), std::string::npos) << shown;
}

// Another game that takes the name chosen for this game's demo keeps its own: this one's goes
// under another name.
TEST_F(ScoreFile, ADemoNeverReplacesAnothersOfTheSameName) {
  fake::Files files;
  std::string taken;
  files.renameat2 = [&](const std::string& to, unsigned flags) {
    if (taken.empty() && to.size() > 7 && to.substr(to.size() - 7) == ".kvdemo") {
      taken = to;
      test::WriteFile(folder + "/demos/" + to, "another game's demo");
    }
    return flags == 0 && to.size() > 7 && to.substr(to.size() - 7) == ".kvdemo" ? EEXIST : 0;
  };
  ASSERT_TRUE(Enter(40).tableKept);
  ASSERT_FALSE(taken.empty());
  const std::vector<Game> games = Table();
  ASSERT_EQ(games.size(), 1u);
  EXPECT_NE(games[0].demo, taken);
  EXPECT_EQ(test::ReadFile(folder + "/demos/" + games[0].demo), "demo of 40");
  EXPECT_EQ(test::ReadFile(folder + "/demos/" + taken), "another game's demo");
  // No process id in the names, which sandboxed games share: the end time and random digits.
  EXPECT_EQ(games[0].demo.rfind("20261218T213005Z-", 0), 0u) << games[0].demo;
  EXPECT_EQ(games[0].demo.find(std::to_string(getpid())), std::string::npos) << games[0].demo;
}

// A folder that cannot be synced after the new table is in place: the game says the scores are
// kept but perhaps not yet on disk, and the table and its demos stay as they are.
TEST_F(ScoreFile, AFolderSyncThatFailsAfterTheRenameIsNoLostTable) {
  for (int i = 0; i < 10; ++i) Enter(100 + i);
  const std::vector<std::string> demosBefore = Demos();
  fake::Files files;
  files.fsync = [](bool isFolder) { return isFolder ? EIO : 0; };
  const Entry entry = Enter(500);
  EXPECT_TRUE(entry.tableKept);
  const std::string said = Said();
  EXPECT_NE(said.find("kept, but perhaps not yet on disk"), std::string::npos) << said;
  EXPECT_EQ(said.find("not kept"), std::string::npos) << said;
  const std::vector<Game> games = Table();
  ASSERT_EQ(games.size(), 10u);
  EXPECT_EQ(games[0].points, 500);
  EXPECT_EQ(test::ReadFile(folder + "/demos/" + games[0].demo), "demo of 500");
  // The demo that fell off stays while an old table that names it could come back.
  EXPECT_EQ(Demos().size(), demosBefore.size() + 1);
}

// A full disk: one line, and nothing kept; the old table stays whole.
TEST_F(ScoreFile, AFullDiskIsOneLine) {
  Enter(30);
  const std::string before = test::ReadFile(table);
  fake::Files files;
  files.write = [] { return ENOSPC; };
  EXPECT_FALSE(Enter(40).tableKept);
  const std::string said = Said();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(std::strerror(ENOSPC)), std::string::npos) << said;
  EXPECT_EQ(test::ReadFile(table), before);
  EXPECT_EQ(Demos().size(), 1u);
}

// While another game holds the lock the caller's wait runs, and can give up: one line, nothing
// kept, nothing changed.
TEST_F(ScoreFile, ALockHeldElsewhereNeverFreezesTheGame) {
  Enter(30);
  const std::string before = test::ReadFile(table);
  const int holder = open((folder + "/scores.lock").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  int waits = 0;
  Game g;
  g.points = 40;
  g.ticks = 100;
  const Entry entry = EnterGame(g, "demo", 1797629405, err, [&] { return ++waits < 5; });
  EXPECT_FALSE(entry.tableKept);
  EXPECT_EQ(waits, 5);
  const std::string said = Said();
  EXPECT_NE(said.find("scores are not kept"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(test::ReadFile(table), before);
  // Freed while it waits: the game lands.
  EXPECT_TRUE(
      EnterGame(g, "demo", 1797629405, err, [&] { return flock(holder, LOCK_UN) == 0; }).tableKept);
  close(holder);
  EXPECT_EQ(Table().size(), 2u);
}

// Under the lock: the new files of killed games in both folders, and the demos that no table line
// names, go once a minute old; the player's own files stay.
TEST_F(ScoreFile, LeftoversAreCleanedUnderTheLock) {
  Enter(30);
  const std::string named = Table()[0].demo;
  const std::string demos = folder + "/demos";
  const std::vector<std::string> orphans = {"20261218T213005Z-0123456789abcdef.kvdemo",
                                            "20261218T213005Z-4242-1.kvdemo"};
  const std::vector<std::string> young = {"20261218T213006Z-0123456789abcdef.kvdemo"};
  const std::vector<std::string> players = {"my-best.kvdemo", "notes.new-draft.txt"};
  const std::string stale = ".kiuvola2004-00112233445566ff.new";
  for (const std::string& name : orphans) test::WriteFile(demos + "/" + name, "orphan");
  for (const std::string& name : young) test::WriteFile(demos + "/" + name, "young");
  for (const std::string& name : players) test::WriteFile(demos + "/" + name, "mine");
  test::WriteFile(demos + "/" + stale, "");
  test::WriteFile(folder + "/" + stale, "");
  for (const std::string& name : Demos()) Age(demos + "/" + name, 3600);
  Age(folder + "/" + stale, 3600);
  for (const std::string& name : young) Age(demos + "/" + name, 5);
  ASSERT_TRUE(Enter(20).tableKept);
  std::vector<std::string> expected = {named, Table()[1].demo, young[0], players[0], players[1]};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Demos(), expected);
  EXPECT_FALSE(fs::exists(folder + "/" + stale));
  EXPECT_EQ(Said(), "");

  // A damaged table: which demos it named is not known, and none of them goes.
  test::WriteFile(table, "damaged\n");
  for (const std::string& name : Demos()) Age(demos + "/" + name, 3600);
  const std::vector<std::string> before = Demos();
  ASSERT_TRUE(Enter(10).tableKept);
  const std::vector<std::string> after = Demos();
  EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
  EXPECT_EQ(after.size(), before.size() + 1);
}

// --scores: each speed numbered from 1, a missing demo said, names shown safely, and a table
// with more than ten games at a speed shown as its best ten with one line.
TEST_F(ScoreFile, TheListingNumbersEachSpeedAndShowsWhatItHolds) {
  std::string shown;
  ASSERT_EQ(Print(shown), 0);
  EXPECT_EQ(shown.rfind("No games", 0), 0u) << shown;
  EXPECT_FALSE(fs::exists(folder)) << "the listing makes no folder";
  fs::create_directories(folder + "/demos");
  std::vector<Game> games = {G(50, 100, T(1), "there.kvdemo"), G(30, 100, T(2), "gone.kvdemo"),
                             G(20, 60, T(3), "odd\x9b[2Jname.kvdemo"), G(10, 60, T(4))};
  for (int i = 0; i < 11; ++i) games.push_back(G(i, 40, T(10 + i)));
  test::WriteFile(table, FormatTable(games));
  test::WriteFile(folder + "/demos/there.kvdemo", "d");
  ASSERT_EQ(Print(shown), 0) << Said();
  std::map<int, std::vector<std::string>> places;  // speed: the lines' first words
  int speed = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = shown.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = shown.substr(start, end - start);
    if (line.rfind("Best games at speed ", 0) == 0)
      speed = std::stoi(line.substr(20));
    else if (!line.empty())
      places[speed].push_back(line.substr(0, line.find('.') + 1));
  }
  EXPECT_EQ(places[100], (std::vector<std::string>{" 1.", " 2."}));
  EXPECT_EQ(places[60], (std::vector<std::string>{" 1.", " 2."}));
  ASSERT_EQ(places[40].size(), 10u);
  EXPECT_EQ(places[40].front(), " 1.");
  EXPECT_EQ(places[40].back(), "10.");
  EXPECT_NE(shown.find("demos/there.kvdemo\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("demos/gone.kvdemo (missing)\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\x9b'), std::string::npos);
  EXPECT_NE(shown.find("odd\\x9b[2Jname.kvdemo"), std::string::npos) << shown;
  const std::string said = Said();
  EXPECT_NE(said.find("11 games at speed 40%"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// Eight games losing over and over, killed at random a hundred times: the table is never
// damaged, and no game that the table took before a kill is missing from it (unless ten better
// games at its speed pushed it off).
TEST_F(ScoreFile, KilledGamesNeverDamageTheTableOrLoseAFinishedGame) {
  constexpr int kGames = 8, kKills = 100;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::vector<pid_t> running(kGames);
  std::mt19937 random(27);
  int started = 0;
  auto start = [&](int slot) {
    const int seed = started++;
    const pid_t child = fork();
    if (child == 0) {
      close(pipeFds[0]);
      std::mt19937 own(static_cast<unsigned>(seed));
      for (std::int64_t i = 0;; ++i) {
        Game g;
        g.points = std::uniform_int_distribution<int>(0, 1000)(own);
        g.level = 1;
        g.ticks = seed * 1000000LL + i + 1;  // names the game
        g.speed = 10 + static_cast<int>(i % 3);
        if (!EnterGame(g, "demo", 1797629405 + i, nullptr).tableKept) continue;
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%lld %d %d\n",
                                    static_cast<long long>(g.ticks), g.speed, g.points);
        if (write(pipeFds[1], line, static_cast<std::size_t>(n)) != n) _exit(1);
      }
    }
    running[slot] = child;
  };
  for (int slot = 0; slot < kGames; ++slot) start(slot);
  for (int kill = 0; kill < kKills; ++kill) {
    usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
    const int slot = std::uniform_int_distribution<int>(0, kGames - 1)(random);
    ::kill(running[slot], SIGKILL);
    waitpid(running[slot], nullptr, 0);
    if (fs::exists(table)) {
      const Result<std::vector<Game>> games = ParseTable(test::ReadFile(table));
      ASSERT_TRUE(games) << "after kill " << kill << ": " << games.error();
    }
    start(slot);
  }
  // Every game started since holds the pipe's writing end: the last of them closes it.
  close(pipeFds[1]);
  // However slow the machine, the games go on until more have finished than there are players,
  // so that the kills fell among finished games and not only before the first.
  std::string reported;
  char chunk[4096];
  pollfd ready{pipeFds[0], POLLIN, 0};
  while (std::count(reported.begin(), reported.end(), '\n') <= kGames &&
         poll(&ready, 1, 60000) > 0) {
    const ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
    if (n <= 0) break;
    reported.append(chunk, static_cast<std::size_t>(n));
  }
  for (const pid_t child : running) {
    ::kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) reported.append(chunk, n);
  close(pipeFds[0]);
  const std::vector<Game> games = Table();
  std::istringstream lines(reported);
  long long ticks = 0;
  int speed = 0, points = 0, finished = 0;
  while (lines >> ticks >> speed >> points) {
    ++finished;
    const bool there =
        std::any_of(games.begin(), games.end(), [&](const Game& g) { return g.ticks == ticks; });
    const long better = std::count_if(games.begin(), games.end(), [&](const Game& g) {
      return g.speed == speed && g.points >= points;
    });
    EXPECT_TRUE(there || better >= kKeptPerSpeed)
        << "game " << ticks << " (" << points << " points at " << speed << "%) is missing";
  }
  EXPECT_GT(finished, kGames);
  for (const auto& e : fs::directory_iterator(folder))
    EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace kv::scores
