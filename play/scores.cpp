// The table's text: its lines read and written, and a game entered among them.
#include "play/scores.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <set>

#include "language/language.h"
#include "platform/keep.h"
#include "platform/result.h"

namespace kv::scores {

using language::CommandText;
using language::Format;

namespace {

// kFirstLine is this same prefix followed by 1, so the two must change together: NewerTable
// matches the prefix and reads what follows it as the version.
constexpr std::string_view kVersionLine = "# kiuvola2004 scores ";

// The check on the first character keeps out a minus sign, which from_chars would accept. Nineteen
// digits are enough for INT64_MAX, from_chars reports a value too large for Number, and the test
// of end refuses trailing characters, so "12x" fails. number may be written even when the answer
// is false.
template <typename Number>
bool ReadNumber(std::string_view text, Number low, Number high, Number& number) {
  if (text.empty() || text.size() > 19 || text[0] < '0' || text[0] > '9') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && number >= low &&
         number <= high;
}

bool ReadTime(std::string_view text) {
  // 2026-12-18T21:30:05Z, a moment that was
  constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != shape[i]) return false;
  }
  // Works only after the shape check, which has proved that these positions hold digits: number(5,
  // 2) on 2026-12-18 gives 1 * 10 + 2 = 12.
  auto number = [&](std::size_t at, std::size_t digits) {
    int n = 0;
    for (std::size_t i = at; i < at + digits; ++i) n = n * 10 + (text[i] - '0');
    return n;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  // A leap second may end a minute.
  return number(11, 2) < 24 && number(14, 2) < 60 && number(17, 2) <= 60;
}

// The name is later joined to the demos folder, so a slash, "." and ".." are refused. Bytes from
// 0x80 up pass, and the cast keeps them from comparing as negative where char is signed.
bool ReadDemoName(std::string_view text) {
  if (text == "-") return true;
  if (text.empty() || text.size() > 200 || text == "." || text == "..") return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u != 0x7F && c != '/';
  });
}

bool ReadLine(std::string_view line, Game& game) {
  std::string_view fields[6];
  for (int i = 0; i < 6; ++i) {
    const std::size_t tab = line.find('\t');
    // A tab must follow each of the first five fields and none the sixth, so a line with too few
    // or too many fields fails here.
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

}  // namespace

// The end times compare as text, which gives time order because each has the same fixed width, in
// UTC, with the largest unit first.
bool Better(const Game& a, const Game& b) {
  if (a.points != b.points) return a.points > b.points;
  return a.ended < b.ended;
}

// The lower bound of 2 makes this version's own table answer nullopt, as a damaged first line
// does. Load asks here before it trusts ParseTable's failure, so a newer table is not set aside as
// damaged.
std::optional<int> NewerTable(std::string_view text) {
  const std::string_view first = text.substr(0, text.find('\n'));
  int version = 0;
  if (first.substr(0, kVersionLine.size()) != kVersionLine ||
      !ReadNumber(first.substr(kVersionLine.size()), 2, 1 << 30, version))
    return std::nullopt;
  return version;
}

Result<std::vector<Game>> ParseTable(std::string_view text) {
  const std::size_t firstEnd = text.find('\n');
  if (text.substr(0, firstEnd) != kFirstLine)
    return Fail(Format(CommandText("line 1 is not \"%s\""), std::string(kFirstLine).c_str()));
  // Must come before the substr below: npos + 1 wraps to 0 and would read the first line again as
  // a game.
  if (firstEnd == std::string_view::npos) return Fail(CommandText("line 1 does not end"));
  std::vector<Game> games;
  std::string_view rest = text.substr(firstEnd + 1);
  for (int line = 2; !rest.empty(); ++line) {
    const std::size_t end = rest.find('\n');
    Game game;
    // The last line needs its newline too, so a table cut off inside a line is refused whole.
    if (end == std::string_view::npos || !ReadLine(rest.substr(0, end), game))
      return Fail(Format(CommandText("line %d is not a game"), line));
    games.push_back(std::move(game));
    rest = rest.substr(end + 1);
  }
  return games;
}

// An empty demo is written as "-", since ReadDemoName refuses an empty field and one bad line
// fails the whole table.
std::string FormatTable(const std::vector<Game>& games) {
  std::string text = std::string(kFirstLine) + "\n";
  for (const Game& g : games) {
    text += std::to_string(g.points) + "\t" + std::to_string(g.level) + "\t" +
            std::to_string(g.ticks) + "\t" + std::to_string(g.speed) + "\t" + g.ended + "\t" +
            (g.demo.empty() ? "-" : g.demo) + "\n";
  }
  return text;
}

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
    // The place restarts at 1 with each speed. With ten games at speed 100 and a new one below
    // them all, the new one gets place 11 and goes to off.
    place = (i > 0 && at(order[i]).speed == at(order[i - 1]).speed) ? place + 1 : 1;
    const bool stays = place <= kKeptPerSpeed;
    if (order[i] == games.size()) kept = stays;
    (stays ? stay : off).push_back(at(order[i]));
  }
  // Only after the loop, since at() reads from games until then.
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

}  // namespace kv::scores
