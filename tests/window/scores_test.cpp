// The best scores' table: its text, its order, and its file, which survives damage, a newer
// version, a folder that cannot be written, two games lost at once and a writer killed midway.
#include "window/scores.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace kv::scores {
namespace {

namespace fs = std::filesystem;

// Checks the score table at two levels. The ScoreTable tests work in memory: they build games with
// G and T and pass them through FormatTable, ParseTable, Merge and LostTitle. The ScoreFile tests
// enter games through EnterGame into a temporary folder, then read the table and the demos back
// from disk and compare the two. Two of them fork, and their children write to the same folder,
// since they inherit the environment that names it.
Game G(std::int32_t points, int speed, const std::string& ended, const std::string& demo = "-") {
  Game g;
  g.points = points;
  // Level and ticks follow from the points, so a row's numbers can be foreseen: 152 points give
  // level 1 + 152 / 72 = 3 and 1152 ticks.
  g.level = 1 + points / 72;
  g.ticks = 1000 + points;
  g.speed = speed;
  g.ended = ended;
  g.demo = demo;
  return g;
}

// The second is padded to two digits, so for 0 to 59 the order of the texts is the order of the
// times: T(9) comes before T(10).
std::string T(int second) {
  char text[32];
  std::snprintf(text, sizeof text, "2026-12-18T21:30:%02dZ", second);
  return text;
}

TEST(ScoreTable, ReadsItsOwnTextAndRefusesAnyOther) {
  const std::vector<Game> games = {G(152, 100, T(5), "a.kvdemo"), G(0, 50, T(6))};
  const std::string text = FormatTable(games);
  // The expected text fixes the field order: points, level, ticks, speed, end time, demo, with a
  // dash where the game has no demo.
  EXPECT_EQ(text,
            "# kiuvola2004 scores 1\n"
            "152\t3\t1152\t100\t2026-12-18T21:30:05Z\ta.kvdemo\n"
            "0\t1\t1000\t50\t2026-12-18T21:30:06Z\t-\n");
  std::vector<Game> read;
  std::string why;
  ASSERT_EQ(ParseTable(text, read, why), TableRead::Read) << why;
  ASSERT_EQ(read.size(), 2u);
  // Formatting the parsed games again compares all six fields at once, with no need for an
  // equality on Game.
  EXPECT_EQ(FormatTable(read), text);
  // A first line alone is a valid, empty table. The vector still holds the two games from above,
  // so this also checks that parsing replaces what was there.
  EXPECT_EQ(ParseTable("# kiuvola2004 scores 1\n", read, why), TableRead::Read);
  EXPECT_TRUE(read.empty());

  struct Case {
    const char* name;
    std::string text;
    TableRead expected;
  };
  const std::string head = "# kiuvola2004 scores 1\n";
  // The damaged rows under a good first line break one rule at a time. Version 10 counts as newer
  // and 0 as damaged, so the version is weighed as a number. 4294967296 is 2 to the 32nd, which
  // would wrap to 0 if it were cut to 32 bits, while 40000 is past the signed 16-bit limit of
  // 32767 and must still be read.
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseTable(c.text, read, why), c.expected) << why;
  }
}

TEST(ScoreTable, KeepsTenForEachSpeedTheEarlierFirstAmongEquals) {
  std::vector<Game> games;
  bool kept = false;
  // Fills the table for speed 100 with 0, 10, ... 90 points, demos d0 to d9, each game later than
  // the one before. Up to the tenth, nothing may fall off.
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
  // Speed and demo together identify a game here; the one with 45 points has no demo and shows as
  // 100:-. The expected order puts the faster speed first and, within a speed, the higher points.
  for (const Game& g : games) order.push_back(std::to_string(g.speed) + ":" + g.demo);
  const std::vector<std::string> expected = {"100:d9", "100:late", "100:d8", "100:d7",
                                             "100:d6", "100:d5",   "100:-",  "100:d4",
                                             "100:d3", "100:d2",   "50:-"};
  // d1 fell off for "late".
  EXPECT_EQ(order, expected);
}

TEST(ScoreTable, LostTitles) {
  Entry entry;
  EXPECT_EQ(LostTitle(12, entry),
            "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: 12 pistett\u00e4 (F2: uusi peli)")
      << "scores not kept: the points alone";
  entry.tableKept = true;
  entry.best = 80;
  EXPECT_EQ(
      LostTitle(12, entry),
      "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: 12 pistett\u00e4, paras 80 (F2: uusi peli)");
  // The best of 80 is still set, but a record takes its place in the title.
  entry.record = true;
  EXPECT_EQ(LostTitle(100000, entry),
            "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: 100000 "
            "pistett\u00e4, uusi enn\u00e4tys! (F2: uusi peli)");
}

// The table's folder under XDG_DATA_HOME, and what the game said on stderr.
class ScoreFile : public testing::Test {
 protected:
  // The program's own folder under root is not made here, so a test that enters a game straight
  // away also checks that EnterGame creates it.
  void SetUp() override {
    root = test::MakeTempFolder();
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    folder = root + "/kiuvola2004";
    table = folder + "/scores.tsv";
    err = std::tmpfile();
  }
  // Goes by the stored path, not by the environment variable, which a test may have changed or
  // unset.
  void TearDown() override {
    std::fclose(err);
    fs::remove_all(root);
  }
  // The default time is 2026-12-18T21:30:05Z, so games entered without a time all end in the same
  // second, and their demos must still get names of their own. The end time and the demo's name
  // are left for EnterGame to fill in.
  Entry Enter(std::int32_t points, int speed = 100, std::time_t now = 1797629405) {
    Game g;
    g.points = points;
    g.level = 2;
    g.ticks = 500;
    g.speed = speed;
    return EnterGame(g, "demo of " + std::to_string(points), now, err);
  }
  // Returns what was written to err since the last call: the stream is read from its start, then
  // replaced by an empty one. The character is held in an int so that EOF stays distinct from the
  // byte 0xFF.
  std::string Said() {
    std::fflush(err);
    std::rewind(err);
    std::string text;
    for (int c; (c = std::fgetc(err)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(err);
    err = std::tmpfile();
    return text;
  }
  // Parses the file itself, not what EnterGame reports. A bad table is a failure that does not
  // stop the test, because gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  std::vector<Game> Table() {
    std::vector<Game> games;
    std::string why;
    EXPECT_EQ(ParseTable(test::ReadFile(table), games, why), TableRead::Read) << why;
    return games;
  }
  std::vector<std::string> Demos() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder + "/demos"))
      names.push_back(e.path().filename());
    // A directory iterator gives no fixed order, so the names are sorted before they are compared.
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
  // Adds 100 to 119 points at speed 100. Ten stay, 110 to 119, so the earlier 30, 40, 40 and 41 go
  // too, while the one game at speed 50 is untouched.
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
  // Equality fails both ways: on a demo left behind by a game that fell off, and on a game whose
  // demo is gone.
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
  // The damaged file gives no games to beat, so the first game in the new table is a record.
  EXPECT_TRUE(entry.record);
  auto asides = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename();
      // Finding the text at position 0 makes this a test for a prefix.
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
  // The names are sorted, which need not be the order of their making, so the second file is found
  // as the one that is not the first.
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
  EXPECT_EQ(LostTitle(20, entry),
            "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: 20 pistett\u00e4 (F2: uusi peli)");
  // --scores refuses it too, and says why.
  EXPECT_EQ(PrintTable(err, err), 1);
  // Printing must leave the newer file alone too, not just entering a game.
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
  // With neither variable set there is no folder to derive, and the loss must still be reported
  // rather than end the game.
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
      // Process p plays at speed 10 + p, so speeds 10 to 13 get five games each, under the limit
      // of ten.
      for (int i = 0; i < kEach; ++i) {
        // Each at its own speed, so that all 20 stay.
        if (!Enter(p * 100 + i, 10 + p).tableKept) _exit(1);
      }
      // Leaves at once, so the child neither goes on with the parent's test nor runs TearDown,
      // which would delete the folder the others are writing to.
      _exit(0);
    }
    children.push_back(child);
  }
  // All children have to be done before the table is counted.
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(Table().size(), static_cast<std::size_t>(kProcesses * kEach));
  // Twenty files also mean that no process wrote its demo over another's, though the games share
  // one end time.
  EXPECT_EQ(Demos().size(), static_cast<std::size_t>(kProcesses * kEach));
}

// A game killed while it writes the table leaves the old table or the new one.
TEST_F(ScoreFile, AWriterKilledMidwayLeavesAWholeTable) {
  // Puts a whole table in place first, so there is one to read even if a child is killed before
  // its first write.
  Enter(1);
  // The fixed seed repeats the same delays on every run; where in a write the kill lands still
  // varies.
  std::mt19937 random(21);
  for (int round = 0; round < 12; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Never ends by itself. The speeds run through 10 to 100 and begin again at i = 91, so the
      // table grows and the writes are of different lengths.
      for (int i = 0;; ++i) Enter(i % 200, 10 + i % 91);
    }
    // Waits between 1 and 40 ms, so that the kills fall at different points of an update.
    usleep(std::uniform_int_distribution<useconds_t>(1000, 40000)(random));
    // SIGKILL cannot be caught, so the writer gets no chance to tidy up or finish.
    kill(child, SIGKILL);
    // Once this returns the child is gone, and nothing changes the table while it is read.
    waitpid(child, nullptr, 0);
    std::vector<Game> games;
    std::string why;
    ASSERT_EQ(ParseTable(test::ReadFile(table), games, why), TableRead::Read)
        << "round " << round << ": " << why;
    ASSERT_FALSE(games.empty());
  }
  // What the killed writers left half-written goes with the next update.
  Enter(5);
  for (const std::string& in : {folder, folder + "/demos"})
    for (const auto& e : fs::directory_iterator(in))
      EXPECT_EQ(e.path().filename().string().find(".new-"), std::string::npos) << e.path();
}

TEST_F(ScoreFile, PrintTableShowsEachSpeedOrSaysThereAreNone) {
  std::FILE* out = std::tmpfile();
  // No table yet is not an error: the result is 0, with one line to say so.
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
  // A heading and two games for speed 100, a blank line, then a heading and one game for speed 40:
  // 3 + 1 + 2 = 6.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NE(lines[0].find("speed 100%"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" 1.     50 points  level 2"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(folder + "/demos/"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(" 2.     30 points"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], "\n");
  EXPECT_NE(lines[4].find("speed 40%"), std::string::npos) << lines[4];
  EXPECT_NE(lines[5].find("7 points"), std::string::npos) << lines[5];
  // Covers the whole test: neither entering the games nor printing, with or without a table, may
  // write to the error stream.
  EXPECT_EQ(Said(), "");
}

}  // namespace
}  // namespace kv::scores
