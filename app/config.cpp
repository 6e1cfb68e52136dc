#include "app/config.h"

#include <charconv>
#include <optional>

#include "language/language.h"

namespace kv::app {
namespace {

using language::CommandText;
using language::Format;

// One line of the file, split where its parts are: offsets into the line.
struct Line {
  bool blank = true;  // nothing but spaces and perhaps a comment
  bool hasEquals = false;
  std::string_view name;
  std::size_t valueStart = 0;
  std::size_t valueEnd = 0;
};

bool Space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

Line Split(std::string_view line) {
  Line out;
  const std::size_t comment = line.find('#');
  const std::size_t end = comment == std::string_view::npos ? line.size() : comment;
  std::size_t first = 0;
  while (first < end && Space(line[first])) ++first;
  if (first == end) return out;
  out.blank = false;
  const std::size_t equals = line.find('=', first);
  std::size_t nameEnd = equals == std::string_view::npos || equals > end ? end : equals;
  out.hasEquals = nameEnd == equals;
  std::size_t nameStop = nameEnd;
  while (nameStop > first && Space(line[nameStop - 1])) --nameStop;
  out.name = line.substr(first, nameStop - first);
  if (!out.hasEquals) return out;
  std::size_t valueStart = equals + 1;
  while (valueStart < end && Space(line[valueStart])) ++valueStart;
  std::size_t valueEnd = end;
  while (valueEnd > valueStart && Space(line[valueEnd - 1])) --valueEnd;
  out.valueStart = valueStart;
  out.valueEnd = valueEnd;
  return out;
}

// A text as it may be quoted in a one-line message: control characters become '?'.
std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  return out + "'";
}

std::optional<bool> Flag(std::string_view value) {
  for (std::string_view yes : {"true", "yes", "on", "1"})
    if (value == yes) return true;
  for (std::string_view no : {"false", "no", "off", "0"})
    if (value == no) return false;
  return std::nullopt;
}

struct Number {
  std::string_view name;
  int low;
  int high;
  int Options::*field;
};

constexpr Number kNumbers[] = {
    {"speed", 10, 100, &Options::speed},
    {"scale", 1, 4, &Options::scale},
};

struct Switch {
  std::string_view name;
  bool Options::*field;
};

constexpr Switch kSwitches[] = {
    {"fullscreen", &Options::fullscreen},
    {"mute", &Options::mute},
    {"pause-unfocused", &Options::pauseUnfocused},
    {"pad", &Options::pad},
};

// The game keys a pad's button can be moved to. Escape has none, so that no one press ends a
// game; Start and Back are the pause and the new game, and hold no key.
struct PadKey {
  std::string_view name;
  platform::GameKey key;
};

constexpr PadKey kPadKeys[] = {
    {"pad-throw", platform::GameKey::Space}, {"pad-refill", platform::GameKey::I},
    {"pad-single", platform::GameKey::O},    {"pad-whisk", platform::GameKey::A},
    {"pad-score", platform::GameKey::S},
};

// Applies one setting; answers why it cannot be used, or nothing.
std::optional<std::string> Apply(std::string_view name, std::string_view value, Options& options) {
  for (const Number& n : kNumbers) {
    if (name != n.name) continue;
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || end != value.data() + value.size() || error != std::errc() ||
        number < n.low || number > n.high) {
      return Format(CommandText("%s wants a whole number from %d to %d, not %s"),
                    Quoted(name).c_str(), n.low, n.high, Quoted(value).c_str());
    }
    options.*n.field = number;
    return std::nullopt;
  }
  for (const Switch& s : kSwitches) {
    if (name != s.name) continue;
    const std::optional<bool> on = Flag(value);
    if (!on) {
      return Format(CommandText("%s wants true or false, not %s"), Quoted(name).c_str(),
                    Quoted(value).c_str());
    }
    options.*s.field = *on;
    return std::nullopt;
  }
  for (const PadKey& k : kPadKeys) {
    if (name != k.name) continue;
    const std::optional<platform::Button> button = platform::ButtonNamed(value);
    if (!button || *button == platform::Button::Start || *button == platform::Button::Back) {
      return Format(CommandText("%s wants a pad's button other than start and back, not %s"),
                    Quoted(name).c_str(), Quoted(value).c_str());
    }
    options.padButtons[static_cast<std::size_t>(k.key)] = *button;
    return std::nullopt;
  }
  return Format(CommandText("unknown setting %s"), Quoted(name).c_str());
}

// Calls each(line, start) for every line of text, its end of line left off.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    each(text.substr(start, end - start), start);
    start = end + 1;
  }
}

}  // namespace

std::vector<std::string> ReadSettings(std::string_view text, std::string_view file,
                                      Options& options) {
  std::vector<std::string> problems;
  int number = 0;
  ForEachLine(text, [&](std::string_view line, std::size_t) {
    ++number;
    const Line parts = Split(line);
    if (parts.blank) return;
    std::optional<std::string> why;
    if (!parts.hasEquals) {
      why = Format(CommandText("not name=value: %s"), Quoted(parts.name).c_str());
    } else if (parts.name.empty()) {
      why = CommandText("no name before '='");
    } else {
      why = Apply(parts.name, line.substr(parts.valueStart, parts.valueEnd - parts.valueStart),
                  options);
    }
    if (why) problems.push_back(std::string(file) + ":" + std::to_string(number) + ": " + *why);
  });
  return problems;
}

std::string WriteSetting(std::string_view text, std::string_view name, std::string_view value) {
  std::string out;
  out.reserve(text.size() + name.size() + value.size() + 2);
  bool found = false;
  ForEachLine(text, [&](std::string_view line, std::size_t start) {
    const Line parts = Split(line);
    if (!parts.blank && parts.hasEquals && parts.name == name) {
      found = true;
      out.append(line.substr(0, parts.valueStart));
      out.append(value);
      out.append(line.substr(parts.valueEnd));
    } else {
      out.append(line);
    }
    if (start + line.size() < text.size()) out += '\n';
  });
  if (!found) {
    if (!out.empty() && out.back() != '\n') out += '\n';
    out.append(name).append("=").append(value).append("\n");
  }
  return out;
}

}  // namespace kv::app
