// The best scores: the table of lost games kept for each speed, its file, and the title after a
// loss.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keep.h"
#include "platform/result.h"

namespace kv::scores {

constexpr int kKeptPerSpeed = 10;
constexpr std::string_view kFirstLine = "# kiuvola2004 scores 1";

// One lost game, a line of the table.
struct Game {
  std::int32_t points = 0;
  int level = 1;
  std::int64_t ticks = 0;  // the game's length in main ticks
  int speed = 100;
  std::string ended;  // ISO 8601 UTC, 2026-12-18T21:30:05Z
  std::string demo;   // its demo's file name in the demos folder, or "-"
};

// The table's text as games; a failure says on which line it stops being a table. A table of a
// newer version is not read: its first line is not this version's.
Result<std::vector<Game>> ParseTable(std::string_view text);
// The version that a table of a newer version names on its first line, if it is one.
std::optional<int> NewerTable(std::string_view text);
std::string FormatTable(const std::vector<Game>& games);

// Enters game into games: each speed keeps its kKeptPerSpeed best, the earlier game first among
// equal points, ordered by speed (fastest first) and then by place. Answers the games that fell
// off; kept says whether the new game stays.
std::vector<Game> Merge(std::vector<Game>& games, const Game& game, bool& kept);
// The table's order within a speed: more points first, the earlier game first among equals.
bool Better(const Game& a, const Game& b);

std::string IsoTime(std::time_t when);

// What a loss made of the table.
struct Entry {
  bool tableKept = false;  // the game went through the table (whether or not it stays in it)
  bool record = false;     // above every game at its speed, or the first
  std::int32_t best = 0;   // the best at its speed, this game included
};

// Enters a lost game in the table at $XDG_DATA_HOME/kiuvola2004/scores.tsv, under its lock, with
// its demo in demos/ beside it while it stays. What went wrong goes to err, one line each.
//
// Called once the tick that lost the game has run, by the code above the rules: it may wait up
// to two seconds for the lock that another game holds, and then calls wait every 10 ms or so,
// where the caller keeps its window answering. wait answers false (the player closed the
// window, say) to give up at once: one line, and nothing kept.
Entry EnterGame(Game game, std::string_view demo, std::time_t now, std::FILE* err,
                const platform::LockWait& wait = {});

// The best at a speed as the table holds it, read without waiting on its lock and saying
// nothing: none where the table cannot be read (damaged, newer, or a read error, which a lost
// game's entry will tell); points none where the speed has no game yet.
struct Best {
  std::optional<std::int32_t> points;
};
std::optional<Best> BestAt(int speed);

// --scores: the table for each speed that has games, on out. Answers the exit status.
int PrintTable(std::FILE* out, std::FILE* err);

}  // namespace kv::scores
