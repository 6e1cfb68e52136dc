/*
 * Keeps the best finished games at each speed in a tab-separated text file, with a demo file
 * beside it for a game that earned a place. EnterGame is the writing path: under a file lock it
 * loads the table, ranks the new game with Merge, writes the demo, then the table, and last
 * deletes the demos of games pushed out. PrintTable is the reading path and takes no lock. Both go
 * through Load, which hands the bytes to ParseTable and decides what becomes of a file that does
 * not parse. FormatTable writes the form that ParseTable reads, so the two must change together.
 */
#include "window/scores.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "language/language.h"
#include "platform/file.h"
#include "platform/keep.h"

namespace kv::scores {

namespace {

using language::CommandText;
using language::Format;

constexpr std::size_t kMaxTableBytes = 1 << 20;
constexpr std::string_view kVersionLine = "# kiuvola2004 scores ";

// Takes plain decimal digits only, and the whole text must be used up: "12a" fails because end
// stops before the a. The first-character test refuses a minus sign, which from_chars would
// accept. Nineteen digits are enough for INT64_MAX, and a value too large for Number comes back as
// an error. The number may already be overwritten when the range test fails, so callers drop it on
// false.
template <typename Number>
bool ReadNumber(std::string_view text, Number low, Number high, Number& number) {
  if (text.empty() || text.size() > 19 || text[0] < '0' || text[0] > '9') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && number >= low &&
         number <= high;
}

// Checks the shape alone, character by character. The fixed width with leading zeros is what lets
// Better order end times by comparing them as text.
bool ReadTime(std::string_view text) {
  // 2026-12-18T21:30:05Z
  constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != shape[i]) return false;
  }
  return true;
}

// The name is later joined to the demos folder and may be unlinked there, so a slash, "." and ".."
// are refused to keep it inside that folder. "-" stands for no demo. Control characters are
// refused too, tab and newline among them, since those separate fields and lines.
bool ReadDemoName(std::string_view text) {
  if (text == "-") return true;
  if (text.empty() || text.size() > 200 || text == "." || text == "..") return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would fail the test against
    // 0x20 without the cast.
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u != 0x7F && c != '/';
  });
}

bool ReadLine(std::string_view line, Game& game) {
  std::string_view fields[6];
  for (int i = 0; i < 6; ++i) {
    const std::size_t tab = line.find('\t');
    // A tab must follow each of the first five fields and none the sixth, so a line with four or
    // six tabs is refused.
    if ((tab == std::string_view::npos) != (i == 5)) return false;
    fields[i] = line.substr(0, tab);
    line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
  }
  if (!ReadNumber<std::int32_t>(fields[0], 0, INT32_MAX, game.points) ||
      !ReadNumber(fields[1], 0, 32767, game.level) ||
      !ReadNumber<std::int64_t>(fields[2], 1, INT64_MAX, game.ticks) ||
      !ReadNumber(fields[3], 10, 100, game.speed) || !ReadTime(fields[4]) ||
      !ReadDemoName(fields[5]))
    return false;
  game.ended = fields[4];
  game.demo = fields[5];
  return true;
}

// More points come first; with equal points the game that ended earlier keeps the higher place.
bool Better(const Game& a, const Game& b) {
  if (a.points != b.points) return a.points > b.points;
  return a.ended < b.ended;
}

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

void Say(std::FILE* err, const std::string& line) {
  if (err == nullptr) return;
  std::fprintf(err, "kiuvola2004: %s\n", line.c_str());
  std::fflush(err);
}

// The table's games, read under the lock. False where it cannot be used now (newer, or unread).
enum class Found { Games, Refused };
// A missing file counts as an empty table, so the first game can start one. Other read failures
// are handled like a damaged table. With setAside the damaged file is moved away and the caller
// goes on with no games; without it the file stays where it is and the call is refused.
Found Load(const std::string& table, std::vector<Game>& games, std::FILE* err, bool setAside) {
  games.clear();
  std::vector<unsigned char> bytes;
  const int failed = platform::ReadWholeFile(table, kMaxTableBytes, bytes);
  if (failed == ENOENT) return Found::Games;
  std::string why;
  TableRead read = TableRead::Damaged;
  if (failed == 0) {
    read = ParseTable(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                      games, why);
  } else {
    why = std::strerror(failed);
  }
  if (read == TableRead::Read) return Found::Games;
  games.clear();
  if (read == TableRead::Newer) {
    Say(err, Format(CommandText("%s is a newer version of the score table (%s); it is left as it "
                                "is and scores are not kept"),
                    table.c_str(), why.c_str()));
    return Found::Refused;
  }
  if (!setAside) {
    Say(err, Format(CommandText("%s is not a score table (%s)"), table.c_str(), why.c_str()));
    return Found::Refused;
  }
  std::string error;
  const std::string aside = platform::SetAside(table, error);
  // The damaged file is still in place here, so going on would let the caller's new table replace
  // it.
  if (aside.empty()) {
    Say(err, Format(CommandText("%s is not a score table (%s) and cannot be kept aside (%s); "
                                "scores are not kept"),
                    table.c_str(), why.c_str(), error.c_str()));
    return Found::Refused;
  }
  Say(err, Format(CommandText("%s is not a score table (%s); it is kept as %s and a new table "
                              "starts"),
                  table.c_str(), why.c_str(), aside.c_str()));
  return Found::Games;
}

// Sets apart the demos of games that end within the same second in one process; the process id in
// the name does so between processes.
unsigned demosNamed = 0;

// New files that a game killed while writing left behind: under the lock no other is being
// written, so every one there is stale.
void RemoveStale(const std::string& folder) {
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(folder, failed)) {
    const std::string name = entry.path().filename();
    if (name.find(".new-") != std::string::npos) std::filesystem::remove(entry.path(), failed);
  }
}

}  // namespace

TableRead ParseTable(std::string_view text, std::vector<Game>& games, std::string& why) {
  games.clear();
  const std::size_t firstEnd = text.find('\n');
  const std::string_view first = text.substr(0, firstEnd);
  if (first != kFirstLine) {
    if (first.substr(0, kVersionLine.size()) == kVersionLine) {
      int version = 0;
      // The same prefix with a number from 2 up marks a newer table, which Load leaves untouched;
      // any other ending makes the first line plain damage.
      if (ReadNumber(first.substr(kVersionLine.size()), 2, 1 << 30, version)) {
        why = Format(CommandText("version %d"), version);
        return TableRead::Newer;
      }
    }
    why = Format(CommandText("line 1 is not \"%s\""), std::string(kFirstLine).c_str());
    return TableRead::Damaged;
  }
  if (firstEnd == std::string_view::npos) {
    why = CommandText("line 1 does not end");
    return TableRead::Damaged;
  }
  std::string_view rest = text.substr(firstEnd + 1);
  for (int line = 2; !rest.empty(); ++line) {
    const std::size_t end = rest.find('\n');
    Game game;
    // The last line needs its newline as well, so a table cut off in the middle of a line is found
    // damaged and not read as a shorter one.
    if (end == std::string_view::npos || !ReadLine(rest.substr(0, end), game)) {
      why = Format(CommandText("line %d is not a game"), line);
      games.clear();
      return TableRead::Damaged;
    }
    games.push_back(std::move(game));
    rest = rest.substr(end + 1);
  }
  return TableRead::Read;
}

std::string FormatTable(const std::vector<Game>& games) {
  std::string text = std::string(kFirstLine) + "\n";
  for (const Game& g : games) {
    // An empty demo name is written as "-", because ReadDemoName refuses an empty field and the
    // whole table would then count as damaged.
    text += std::to_string(g.points) + "\t" + std::to_string(g.level) + "\t" +
            std::to_string(g.ticks) + "\t" + std::to_string(g.speed) + "\t" + g.ended + "\t" +
            (g.demo.empty() ? "-" : g.demo) + "\n";
  }
  return text;
}

// Ranks the new game among the old ones, leaves in games those that keep a place at their speed,
// and returns the rest. The new game may itself be among those returned, and kept is then false.
std::vector<Game> Merge(std::vector<Game>& games, const Game& game, bool& kept) {
  // Places by index, the new game last: a stable sort keeps it after its equals.
  std::vector<std::size_t> order(games.size() + 1);
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto at = [&](std::size_t i) -> const Game& { return i < games.size() ? games[i] : game; };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (at(a).speed != at(b).speed) return at(a).speed > at(b).speed;
    return Better(at(a), at(b));
  });
  std::vector<Game> stay, off;
  kept = false;
  int place = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Places count from 1 again at each speed: sorted speeds 100, 100, 50 get places 1, 2, 1.
    place = (i > 0 && at(order[i]).speed == at(order[i - 1]).speed) ? place + 1 : 1;
    const bool stays = place <= kKeptPerSpeed;
    if (order[i] == games.size()) kept = stays;
    (stays ? stay : off).push_back(at(order[i]));
  }
  games = std::move(stay);
  return off;
}

std::string IsoTime(std::time_t when) {
  std::tm utc{};
  gmtime_r(&when, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Every return after the lock is taken must unlock first. tableKept is set only once the new table
// is written, so an entry from an earlier return does not claim a stored score.
Entry EnterGame(Game game, std::string_view demo, std::time_t now, std::FILE* err) {
  Entry entry;
  entry.best = game.points;
  game.ended = IsoTime(now);
  const std::string folder = platform::DataFolder();
  const std::string demos = folder + "/demos";
  std::string error;
  if (folder.empty()) {
    Say(err, CommandText("scores are not kept: neither XDG_DATA_HOME nor HOME names an absolute "
                         "folder"));
    return entry;
  }
  if (!platform::MakeFolders(demos, error)) {
    Say(err, Format(CommandText("scores are not kept: %s"), error.c_str()));
    return entry;
  }
  const std::string table = Join(folder, "scores.tsv");
  const int lock = platform::Lock(Join(folder, "scores.lock"), error);
  if (lock < 0) {
    Say(err, Format(CommandText("scores are not kept: %s"), error.c_str()));
    return entry;
  }
  RemoveStale(folder);
  RemoveStale(demos);
  std::vector<Game> games;
  if (Load(table, games, err, true) == Found::Refused) {
    platform::Unlock(lock);
    return entry;
  }
  bool anyAtSpeed = false;
  std::int32_t bestBefore = 0;
  for (const Game& g : games) {
    if (g.speed != game.speed) continue;
    bestBefore = anyAtSpeed ? std::max(bestBefore, g.points) : g.points;
    anyAtSpeed = true;
  }
  // The first game at a speed is a record even with 0 points. After that it takes more than the
  // best: against 500, another 500 is no record and 501 is.
  entry.record = !anyAtSpeed || game.points > bestBefore;
  entry.best = entry.record ? game.points : bestBefore;

  // The demo goes in first, under a name of its own, so the table never names a missing one.
  char stamp[32];
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  game.demo = std::string(stamp) + "-" + std::to_string(getpid()) + "-" +
              std::to_string(++demosNamed) + ".kvdemo";
  bool kept = false;
  // A trial on a copy shows whether the game earns a place, so that no demo is written for one
  // that does not. The demo's name plays no part in the ranking, so the real merge below decides
  // the same, now with the final name or "-".
  std::vector<Game> trial = games;
  Merge(trial, game, kept);
  if (!kept) {
    game.demo = "-";
  } else if (!platform::ReplaceFile(Join(demos, game.demo), demo, error)) {
    Say(err, Format(CommandText("the game's demo is not kept: %s"), error.c_str()));
    game.demo = "-";
  }
  const std::vector<Game> off = Merge(games, game, kept);
  if (!platform::ReplaceFile(table, FormatTable(games), error)) {
    Say(err, Format(CommandText("scores are not kept: %s"), error.c_str()));
    // No table names the new demo now, so it goes. The demos of the games pushed out stay, since
    // the table on disk still lists them.
    if (game.demo != "-") unlink(Join(demos, game.demo).c_str());
    platform::Unlock(lock);
    return entry;
  }
  // Only after the new table is in place, as the old one still named these demos.
  for (const Game& g : off) {
    if (g.demo != "-") unlink(Join(demos, g.demo).c_str());
  }
  platform::Unlock(lock);
  entry.tableKept = true;
  return entry;
}

// The record or the best score is mentioned only if the table was kept: with a best of 300, a game
// of 120 points gets ", paras 300".
std::string LostTitle(std::int32_t points, const Entry& entry) {
  std::string title =
      "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: " + std::to_string(points) + " pistett\u00e4";
  if (entry.tableKept) {
    title += entry.record ? ", uusi enn\u00e4tys!" : ", paras " + std::to_string(entry.best);
  }
  return title + " (F2: uusi peli)";
}

// Returns 0 when the table was printed or is empty, and 1 when there is no folder, the table is
// refused or the output cannot be flushed. It passes false to Load, so printing never moves a
// damaged table.
int PrintTable(std::FILE* out, std::FILE* err) {
  const std::string folder = platform::DataFolder();
  if (folder.empty()) {
    Say(err,
        CommandText("no score table: neither XDG_DATA_HOME nor HOME names an absolute folder"));
    return 1;
  }
  const std::string table = Join(folder, "scores.tsv");
  std::vector<Game> games;
  if (Load(table, games, err, false) == Found::Refused) return 1;
  if (games.empty()) {
    std::fprintf(out, CommandText("No games in the score table yet (%s).\n"), table.c_str());
    return 0;
  }
  // ParseTable does not check the order of the lines, and the headings and places below rely on
  // games of one speed standing together, best first.
  std::stable_sort(games.begin(), games.end(), [](const Game& a, const Game& b) {
    if (a.speed != b.speed) return a.speed > b.speed;
    return Better(a, b);
  });
  int place = 0;
  for (std::size_t i = 0; i < games.size(); ++i) {
    const Game& g = games[i];
    if (i == 0 || g.speed != games[i - 1].speed) {
      std::fputs(i == 0 ? "" : "\n", out);
      std::fprintf(
          out, CommandText("Best games at speed %d%%: place, points, level, ended, speed, demo\n"),
          g.speed);
      place = 0;
    }
    std::tm utc{};
    strptime(g.ended.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    // The stored time is UTC, so timegm and not mktime turns it into a time_t; it is then shown in
    // local time, 21:30:05Z as 23:30:05 two hours east.
    const std::time_t when = timegm(&utc);
    std::tm local{};
    localtime_r(&when, &local);
    char shown[32];
    std::strftime(shown, sizeof shown, "%Y-%m-%d %H:%M:%S", &local);
    const std::string demo = g.demo == "-" ? "-" : Join(folder, "demos/" + g.demo);
    std::fprintf(out, CommandText("%2d. %6d points  level %-3d  %s  speed %3d%%  %s\n"), ++place,
                 g.points, g.level, shown, g.speed, demo.c_str());
  }
  return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace kv::scores
