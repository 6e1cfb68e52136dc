// The best at a speed, read from the table without its lock: the table is only ever replaced
// whole, by a rename, so a read sees the old table or the new one.
#include <sys/stat.h>

#include <algorithm>

#include "platform/keep.h"
#include "play/scores.h"

namespace kv::scores {

namespace {
constexpr std::size_t kMaxTableBytes = 1 << 20;
}  // namespace

std::optional<Best> BestAt(int speed) {
  const std::optional<std::string> path = platform::DataFolder();
  if (!path) return std::nullopt;
  struct stat there {};
  if (stat(path->c_str(), &there) != 0 || !S_ISDIR(there.st_mode)) return Best{};  // no games yet
  const Result<platform::KeptFolder> folder = platform::KeptFolder::Open(*path);
  if (!folder) return std::nullopt;
  const Result<platform::KeptRead> read = platform::ReadKept(*folder, "scores.tsv", kMaxTableBytes);
  if (!read || read->state == platform::KeptRead::State::TooLarge) return std::nullopt;
  if (read->state == platform::KeptRead::State::Missing) return Best{};
  const Result<std::vector<Game>> games = ParseTable(read->bytes);
  if (!games) return std::nullopt;
  Best best;
  for (const Game& g : *games) {
    if (g.speed == speed) best.points = std::max(best.points.value_or(g.points), g.points);
  }
  return best;
}

}  // namespace kv::scores
