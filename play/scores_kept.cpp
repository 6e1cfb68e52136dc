// The table on disk: a lost game entered under its lock with its demo, and --scores.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "language/language.h"
#include "platform/keep.h"
#include "platform/result.h"
#include "play/scores.h"

namespace kv::scores {

using language::CommandText;
using language::Format;

namespace {

using kv::Result;

constexpr std::size_t kMaxTableBytes = 1 << 20;

void Say(std::FILE* err, const std::string& line) {
  if (err == nullptr) return;
  std::fprintf(err, "kiuvola2004: %s\n", line.c_str());
  std::fflush(err);
}

constexpr const char* kTable = "scores.tsv";
constexpr const char* kLock = "scores.lock";
constexpr const char* kDemos = "demos";
constexpr int kOrphanSeconds = 60;

// The table's games, read under the lock.
struct Loaded {
  std::vector<Game> games;  // read whole (or missing): the games it holds
  bool fresh = false;       // damaged and set aside: a new table starts
};
// A failure says why nothing is kept this time (or, not setting aside, shown): the table newer,
// unread, damaged and not set aside, or, to be kept, read through a link, which is never replaced.
Result<Loaded> Load(const platform::KeptFolder& folder, std::FILE* err, bool setAside) {
  const std::string table = folder.PathOf(kTable);
  const Result<platform::KeptRead> read = platform::ReadKept(folder, kTable, kMaxTableBytes);
  if (!read) {
    // A read error is no damage: the table stays as it is.
    return Fail(setAside
                    ? Format(CommandText("%s; scores are not kept this time"), read.error().c_str())
                    : read.error());
  }
  if (read->state == platform::KeptRead::State::Missing) return Loaded{};
  const std::optional<int> newer = NewerTable(read->bytes);
  if (newer && read->state != platform::KeptRead::State::TooLarge) {
    const std::string version = Format(CommandText("version %d"), *newer);
    return Fail(Format(CommandText("%s is a newer version of the score table (%s); it is left as "
                                   "it is and scores are not kept"),
                       table.c_str(), version.c_str()));
  }
  Result<std::vector<Game>> games = Fail(CommandText("larger than a score table"));
  if (read->state != platform::KeptRead::State::TooLarge) games = ParseTable(read->bytes);
  const bool link = read->state == platform::KeptRead::State::Link;
  if (games) {
    // More than ten at a speed: only a hand could have put them there, and the best ten count.
    std::map<int, int> atSpeed;
    for (const Game& g : *games) ++atSpeed[g.speed];
    for (const auto& [speed, count] : atSpeed) {
      if (count > kKeptPerSpeed) {
        Say(err, Format(CommandText("%s holds %d games at speed %d%%; the best %d count"),
                        table.c_str(), count, speed, kKeptPerSpeed));
      }
    }
    if (link && setAside) {
      return Fail(Format(CommandText("%s is a symbolic link; the game reads it but does not "
                                     "replace it, so scores are not kept"),
                         table.c_str()));
    }
    return Loaded{.games = std::move(*games)};
  }
  const std::string& why = games.error();
  if (!setAside || link) {
    return Fail(
        setAside ? Format(CommandText("%s is not a score table (%s); it is a symbolic "
                                      "link, left as it is, and scores are not kept"),
                          table.c_str(), why.c_str())
                 : Format(CommandText("%s is not a score table (%s)"), table.c_str(), why.c_str()));
  }
  const Result<std::string> aside = platform::SetAside(folder, kTable);
  if (!aside) {
    return Fail(Format(CommandText("%s is not a score table (%s) and cannot be kept aside (%s); "
                                   "scores are not kept"),
                       table.c_str(), why.c_str(), aside.error().c_str()));
  }
  Say(err, Format(CommandText("%s is not a score table (%s); it is kept as %s and a new table "
                              "starts"),
                  table.c_str(), why.c_str(), folder.PathOf(*aside).c_str()));
  return Loaded{.games = {}, .fresh = true};
}

// A name of the form the game gives its demos: the end time, then random digits (or, from
// earlier games, the process and a count).
bool IsGameDemoName(std::string_view name) {
  constexpr std::string_view stamp = "ddddddddTddddddZ-";
  constexpr std::string_view suffix = ".kvdemo";
  if (name.size() <= stamp.size() + suffix.size()) return false;
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    if (stamp[i] == 'd' ? (name[i] < '0' || name[i] > '9') : name[i] != stamp[i]) return false;
  }
  if (name.substr(name.size() - suffix.size()) != suffix) return false;
  const std::string_view middle =
      name.substr(stamp.size(), name.size() - stamp.size() - suffix.size());
  return std::all_of(middle.begin(), middle.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
  });
}

// Under the lock: the new files that killed games left, and the demos of games that no table
// line names (a game killed between its demo and its table), once a minute old.
void RemoveLeftovers(const platform::KeptFolder& folder, const platform::KeptFolder& demos,
                     const std::vector<Game>* games) {
  platform::RemoveLeftovers(folder);
  platform::RemoveLeftovers(demos);
  if (games == nullptr) return;  // which demos the table names is not known
  std::set<std::string> named;
  for (const Game& g : *games) named.insert(g.demo);
  for (const std::string& name : platform::RegularFiles(demos)) {
    if (IsGameDemoName(name) && named.count(name) == 0)
      platform::RemoveIfOlder(demos, name, kOrphanSeconds);
  }
}

std::string DemoName(std::time_t now) {
  char stamp[32];
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return std::string(stamp) + "-" + platform::RandomHex(8) + ".kvdemo";
}

}  // namespace

Entry EnterGame(Game game, std::string_view demo, std::time_t now, std::FILE* err,
                const platform::LockWait& wait) {
  Entry entry;
  entry.best = game.points;
  game.ended = IsoTime(now);
  const std::optional<std::string> data = platform::DataFolder();
  if (!data) {
    Say(err, CommandText(
                 "scores are not kept: neither XDG_DATA_HOME nor HOME names an absolute folder"));
    return entry;
  }
  const std::string& path = *data;
  Result<platform::KeptFolder> folder = platform::KeptFolder::Open(path);
  if (!folder) {
    Say(err, Format(CommandText("scores are not kept: %s"), folder.error().c_str()));
    return entry;
  }
  Result<platform::KeptFolder> demos = folder->Inside(kDemos);
  if (!demos) {
    Say(err, Format(CommandText("scores are not kept: %s"), demos.error().c_str()));
    return entry;
  }
  const Result<platform::KeptLock> lock = platform::KeptLock::Take(*folder, kLock, wait);
  if (!lock) {
    Say(err, Format(CommandText("scores are not kept: %s"), lock.error().c_str()));
    return entry;
  }
  Result<Loaded> loaded = Load(*folder, err, true);
  if (!loaded) Say(err, loaded.error());
  // Which demos a damaged table named is not known: none is taken for an orphan then.
  RemoveLeftovers(*folder, *demos, loaded && !loaded->fresh ? &loaded->games : nullptr);
  if (!loaded) return entry;
  std::vector<Game> games = std::move(loaded->games);
  bool anyAtSpeed = false;
  std::int32_t bestBefore = 0;
  for (const Game& g : games) {
    if (g.speed != game.speed) continue;
    bestBefore = anyAtSpeed ? std::max(bestBefore, g.points) : g.points;
    anyAtSpeed = true;
  }
  entry.record = !anyAtSpeed || game.points > bestBefore;
  entry.best = entry.record ? game.points : bestBefore;

  // The demo goes in first, under a name of its own, so the table never names a missing one.
  bool kept = false;
  std::vector<Game> trial = games;
  Merge(trial, game, kept);
  game.demo = "-";
  Result<void> demoKept = Ok();
  if (kept) {
    const Result<platform::Kept> put = platform::PutNew(
        *demos, [now] { return DemoName(now); }, demo);
    if (put) {
      game.demo = put->name;
    } else {
      demoKept = Fail(put.error());
    }
  }
  const std::vector<Game> off = Merge(games, game, kept);
  const Result<platform::Kept> replaced =
      platform::ReplaceKept(*folder, kTable, FormatTable(games));
  if (!replaced) {
    // One line: the table's failure says all (on a full disk the demo's would say the same).
    Say(err, Format(CommandText("scores are not kept: %s"), replaced.error().c_str()));
    if (game.demo != "-") platform::RemoveIfOlder(*demos, game.demo, 0);
    return entry;
  }
  entry.tableKept = true;
  if (!demoKept) {
    Say(err, Format(CommandText("the game's demo is not kept: %s"), demoKept.error().c_str()));
  }
  if (!replaced->unsynced.empty()) {
    // The new table is in place, yet a power cut may still bring the old one back, which names
    // the demos that fell off: they stay until a later game's clean-up.
    Say(err, Format(CommandText("scores are kept, but perhaps not yet on disk (%s)"),
                    replaced->unsynced.c_str()));
    return entry;
  }
  for (const Game& g : off) {
    if (g.demo != "-") platform::RemoveIfOlder(*demos, g.demo, 0);
  }
  return entry;
}

int PrintTable(std::FILE* out, std::FILE* err) {
  const std::optional<std::string> data = platform::DataFolder();
  if (!data) {
    Say(err,
        CommandText("no score table: neither XDG_DATA_HOME nor HOME names an absolute folder"));
    return 1;
  }
  const std::string& path = *data;
  const std::string table = path + "/" + kTable;
  const auto none = [&] {
    std::fprintf(out, CommandText("No games in the score table yet (%s).\n"),
                 language::Printable(table).c_str());
    return std::fflush(out) == 0 ? 0 : 1;
  };
  struct stat there {};
  if (stat(path.c_str(), &there) != 0 && errno == ENOENT) return none();  // no folder made
  Result<platform::KeptFolder> folder = platform::KeptFolder::Open(path);
  if (!folder) {
    Say(err, Format(CommandText("no score table: %s"), folder.error().c_str()));
    return 1;
  }
  Result<Loaded> loaded = Load(*folder, err, false);
  if (!loaded) {
    Say(err, loaded.error());
    return 1;
  }
  std::vector<Game>& games = loaded->games;
  if (games.empty()) return none();
  // The demos folder, to say which demos are missing; not made here.
  const int demosFd = openat(folder->fd(), kDemos, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
    if (++place > kKeptPerSpeed) continue;
    std::tm utc{};
    strptime(g.ended.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    const std::time_t when = timegm(&utc);
    std::tm local{};
    localtime_r(&when, &local);
    char shown[32];
    std::strftime(shown, sizeof shown, "%Y-%m-%d %H:%M:%S", &local);
    std::string demo = "-";
    if (g.demo != "-") {
      struct stat info {};
      const bool there = demosFd >= 0 &&
                         fstatat(demosFd, g.demo.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISREG(info.st_mode);
      demo = language::Printable(path + "/" + kDemos + "/" + g.demo);
      if (!there) demo = Format(CommandText("%s (missing)"), demo.c_str());
    }
    std::fprintf(out, CommandText("%2d. %6d points  level %-3d  %s  speed %3d%%  %s\n"), place,
                 g.points, g.level, shown, g.speed, demo.c_str());
  }
  if (demosFd >= 0) close(demosFd);
  return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace kv::scores
