/*
 * Turns the text of a settings file into options, and changes one setting inside such text while
 * leaving the rest alone. Reading and writing walk the text with the same line walker and
 * splitter, so both agree on what counts as a name, a value or a comment. Reading looks each name
 * up in the kOptions table and collects a message for each line it refuses, then carries on with
 * the next. Writing uses the splitter's offsets to swap only the value's characters. The disk is
 * not touched here: text comes in and goes out as strings.
 */
#include "app/config.h"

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
  // Both offsets count from the start of the line, so WriteSetting can keep what stands before and
  // after the value. They stay 0 on a line without '='.
  std::size_t valueStart = 0;
  std::size_t valueEnd = 0;
};

bool Space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// For "scale = 2 # big" the comment starts at 10 and '=' is at 6, so the name is "scale",
// valueStart is 8 and valueEnd is 9.
Line Split(std::string_view line) {
  Line out;
  const std::size_t comment = line.find('#');
  const std::size_t end = comment == std::string_view::npos ? line.size() : comment;
  std::size_t first = 0;
  while (first < end && Space(line[first])) ++first;
  if (first == end) return out;
  out.blank = false;
  const std::size_t equals = line.find('=', first);
  // An '=' inside the comment does not count: in "mute # a=b" it lies past end, so the name runs
  // up to the comment and hasEquals stays false.
  std::size_t nameEnd = equals == std::string_view::npos || equals > end ? end : equals;
  out.hasEquals = nameEnd == equals;
  std::size_t nameStop = nameEnd;
  while (nameStop > first && Space(line[nameStop - 1])) --nameStop;
  out.name = line.substr(first, nameStop - first);
  if (!out.hasEquals) return out;
  std::size_t valueStart = equals + 1;
  while (valueStart < end && Space(line[valueStart])) ++valueStart;
  // For an empty value, as in "mute=", both offsets meet at end, and WriteSetting inserts the new
  // value there.
  std::size_t valueEnd = end;
  while (valueEnd > valueStart && Space(line[valueEnd - 1])) --valueEnd;
  out.valueStart = valueStart;
  out.valueEnd = valueEnd;
  return out;
}

// The words are matched exactly, so "True" is no flag and gives nullopt.
std::optional<bool> Flag(std::string_view value) {
  for (std::string_view yes : {"true", "yes", "on", "1"})
    if (value == yes) return true;
  for (std::string_view no : {"false", "no", "off", "0"})
    if (value == no) return false;
  return std::nullopt;
}

// Applies one setting, or answers why it cannot be used.
Result<void> Apply(std::string_view name, std::string_view value, Options& options) {
  for (const Option& option : kOptions) {
    // An option without inFile, such as paused, is passed over and so ends as an unknown setting.
    if (!option.inFile || name != option.name) continue;
    if (option.kind == Kind::Number) {
      const Result<int> number = ReadWhole(value, option, From::File);
      if (!number) return Fail(number.error());
      options.*option.number = *number;
      return Ok();
    }
    if (option.kind == Kind::Button) {
      const std::optional<platform::Button> button = platform::ButtonNamed(value);
      if (!button || *button == platform::Button::Start || *button == platform::Button::Back) {
        return Fail(Format(CommandText("%s wants a pad's button other than start and back, not %s"),
                           Quoted(name).c_str(), Quoted(value).c_str()));
      }
      options.padLayout[option.key] = *button;
      return Ok();
    }
    // Only a Flag gets this far, since no File entry in the table has inFile; one that had it
    // would need its own branch above. The value is stored as written, negated or not: "pad=false"
    // does what --no-pad does.
    const std::optional<bool> on = Flag(value);
    if (!on) {
      return Fail(Format(CommandText("%s wants true or false, not %s"), Quoted(name).c_str(),
                         Quoted(value).c_str()));
    }
    options.*option.flag = *on;
    return Ok();
  }
  return Fail(Format(CommandText("unknown setting %s"), Quoted(name).c_str()));
}

// Calls each(line, start) for every line of text, its end of line left off.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
  std::size_t start = 0;
  // A final newline opens no further line: "a\nb\n" gives lines at 0 and 2, then start is 4 and
  // the loop ends.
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
    // Counted before blank lines are left, so the number in a message is the line's place in the
    // file.
    ++number;
    const Line parts = Split(line);
    if (parts.blank) return;
    Result<void> applied = Ok();
    if (!parts.hasEquals) {
      applied = Fail(Format(CommandText("not name=value: %s"), Quoted(parts.name).c_str()));
    } else if (parts.name.empty()) {
      applied = Fail(CommandText("no name before '='"));
    } else {
      applied = Apply(parts.name, line.substr(parts.valueStart, parts.valueEnd - parts.valueStart),
                      options);
    }
    if (!applied) {
      problems.push_back(language::Printable(file) + ":" + std::to_string(number) + ": " +
                         applied.error());
    }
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
    // Only a line that ended in a newline gets one back, so a last line without one stays that
    // way.
    if (start + line.size() < text.size()) out += '\n';
  });
  if (!found) {
    // Without this the new setting would run into an unfinished last line: "speed=50" must become
    // "speed=50", then "mute=true" on its own line.
    if (!out.empty() && out.back() != '\n') out += '\n';
    out.append(name).append("=").append(value).append("\n");
  }
  return out;
}

}  // namespace kv::app
