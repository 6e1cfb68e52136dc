/*
 * Reads the command line into a CommandLine, and holds the number reader and the quoting that the
 * settings file's reader uses too. Arguments are taken in order and looked up in kOptions; the
 * entry's kind decides whether a value is wanted, and its member pointer says where the result
 * goes. An argument that is refused, or that asks for help or the version, fills exitStatus and
 * returns at once. The options may then be only partly filled in, so exitStatus has to be looked
 * at before they are used.
 */
#include "app/options.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "language/language.h"

#ifndef KIUVOLA_VERSION
#error "KIUVOLA_VERSION comes from the build"
#endif

namespace kv::app {
namespace {

using language::CommandText;
using language::Format;

constexpr const char* kProgram = "kiuvola2004";

// The ranges, defaults and names here are typed by hand, not drawn from kOptions, so a change to
// the table needs the same change in this text.
constexpr const char* kHelp = language::CommandMark(
    "Usage: kiuvola2004 [OPTION]...\n"
    "Tend the sauna: keep the heat from 60 to 110 degrees, keep the bucket filled,\n"
    "swing the whisk and score, then run off for a swim.\n"
    "\n"
    "Options:\n"
    "      --scale N          a window of N*800 x N*600, every pixel N x N (1-4; default 1)\n"
    "      --speed P          run the game's clock at P percent (10-100; default 100)\n"
    "      --fullscreen       start in full screen\n"
    "      --paused           start paused on the first frame\n"
    "      --pause-unfocused  also pause while the window has no keyboard focus\n"
    "      --mute             start with the sound off (M turns it on and off)\n"
    "      --integer-scale    in full screen, scale by whole factors only\n"
    "      --no-config        neither read nor write the settings file\n"
    "      --no-pad           ignore game controllers\n"
    "      --no-loss-panel    no panel over a lost game in a window (full screen has it)\n"
    "      --record FILE      record the run as a demo in FILE\n"
    "      --play FILE        replay the demo in FILE, at its speed unless --speed is given\n"
    "      --timedemo FILE    replay the demo in FILE as fast as it goes, silent, and print\n"
    "                         how long its ticks took\n"
    "      --scores           show the best scores and exit\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Keys:\n"
    "  Space           throw water on the stove\n"
    "  I               refill the bucket\n"
    "  O               with I: add a single unit\n"
    "  A               swing the whisk\n"
    "  S               with A: score\n"
    "  Escape          quit while playing\n"
    "  F2              a new game, at any time\n"
    "  P or Pause      pause and resume\n"
    "  M               sound off and on\n"
    "  F11, Alt+Enter  full screen and back\n"
    "  Ctrl+Q          quit at any time\n"
    "\n"
    "Game controllers: A throws, LB whisks, RB scores, X refills, down on the\n"
    "d-pad is O; Start pauses, Back starts a new game, Back and Start held for a\n"
    "second quit.\n"
    "\n"
    "Settings: $XDG_CONFIG_HOME/kiuvola2004/kiuvola2004.conf (~/.config by default),\n"
    "one name=value a line, # for comments: speed, scale, fullscreen, mute,\n"
    "pause-unfocused, pad, loss-panel, and pad-throw, pad-refill, pad-single,\n"
    "pad-whisk and pad-score, each a button (a, b, x, y, leftshoulder,\n"
    "rightshoulder, leftstick, rightstick, dpup, dpdown, dpleft, dpright, guide).\n"
    "The command line wins; F11 and M write their new state back.\n"
    "\n"
    "Exit status: 0 when the game ends normally, 1 on a run-time failure or with no\n"
    "display, 2 for a bad command line, or a file that it names.\n"
    "\n"
    "The best scores and their demos are kept in $XDG_DATA_HOME/kiuvola2004\n"
    "(~/.local/share/kiuvola2004 by default).\n");

// The table's defaults are the play layer's own.
constexpr bool DefaultsAgree() {
  for (const Option& option : kOptions) {
    const Options defaults;
    // Only a Number is compared, since initial has no meaning for the other kinds.
    if (option.kind == Kind::Number && defaults.*option.number != option.initial) return false;
  }
  return true;
}
// Stops the build if a member's default and the table's initial part, say a scale that starts at 2
// beside an initial of 1.
static_assert(DefaultsAgree());

// Ends the parse with status 2 and one line, such as "kiuvola2004: unknown option '--x'; try
// 'kiuvola2004 --help'". It hides kv::Fail within this namespace, which is why ReadWhole writes
// that one out in full.
CommandLine& Fail(CommandLine& line, const std::string& what) {
  line.exitStatus = 2;
  line.output.clear();
  line.error = Format(CommandText("%s: %s; try '%s --help'"), kProgram, what.c_str(), kProgram);
  return line;
}

CommandLine& Print(CommandLine& line, std::string_view text) {
  line.exitStatus = 0;
  line.output = text;
  return line;
}

}  // namespace

std::string Quoted(std::string_view text) { return "'" + language::Printable(text) + "'"; }

// With speed's range of 10 to 100, "50" is taken, "5" is out of range and "5x" is no whole number.
// Leading spaces and a plus sign are refused, because from_chars does not skip them.
Result<int> ReadWhole(std::string_view text, const Option& option, From from) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // A number too large for int still counts as whole when its digits reach the end of the text, so
  // "99999999999" is answered with the allowed range and not told that it is no number.
  const bool whole = !text.empty() && end == text.data() + text.size() &&
                     (error == std::errc() || error == std::errc::result_out_of_range);
  // The error is checked again because from_chars leaves number at 0 on overflow, and a range that
  // included 0 would otherwise accept it.
  const bool inRange =
      whole && error == std::errc() && number >= option.low && number <= option.high;
  if (inRange) return number;
  const std::string name =
      Quoted(from == From::File ? option.name : "--" + std::string(option.name));
  if (from == From::File) {
    return kv::Fail(Format(CommandText("%s wants a whole number from %d to %d, not %s"),
                           name.c_str(), option.low, option.high, Quoted(text).c_str()));
  }
  if (!whole) {
    return kv::Fail(Format(CommandText("option %s wants a whole number, not %s"), name.c_str(),
                           Quoted(text).c_str()));
  }
  return kv::Fail(Format(CommandText("option %s must be from %d to %d, not %s"), name.c_str(),
                         option.low, option.high, Quoted(text).c_str()));
}

// Works on a copy of start, so the settings file's values hold until an argument replaces them,
// and of an option given twice the last counts.
CommandLine ParseCommandLine(int argc, const char* const* argv, const Options& start) {
  CommandLine line;
  line.options = start;
  bool optionsEnded = false;
  // Starts at 1 to pass over the program's name; a null argv or a null entry ends the arguments
  // early.
  for (int i = 1; argv != nullptr && i < argc && argv[i] != nullptr; ++i) {
    std::string_view arg = argv[i];
    // The program takes no plain arguments, so a word, an empty string, a lone "-" and whatever
    // follows "--" are all refused. The length check also lets arg[1] be read below.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      return Fail(line, Format(CommandText("unexpected argument %s"), Quoted(arg).c_str()));
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // The two short options, each alone: -h and -V.
    if (arg == "-h") arg = "--help";
    if (arg == "-V") arg = "--version";
    // Short options cannot be bundled: "-hV" matches neither line above and is unknown.
    if (arg[1] != '-') {
      return Fail(line, Format(CommandText("unknown option %s"), Quoted(arg).c_str()));
    }

    // "--name=value": the value is attached; "--name": it may follow as the next argument.
    const size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    // Kept apart from the value itself, so that "--play=" is an empty value and does not take the
    // next argument instead.
    const bool attached = equals != std::string_view::npos;
    const std::string_view attachedValue = attached ? arg.substr(equals + 1) : std::string_view();

    // These two are not in kOptions and are answered before the lookup. "--help --bogus" prints
    // the help, while "--bogus --help" fails at its first argument.
    if (name == "--help" || name == "--version") {
      if (attached)
        return Fail(line, Format(CommandText("option %s takes no value"), Quoted(name).c_str()));
      return name == "--help" ? Print(line, CommandText(kHelp))
                              : Print(line, std::string(kProgram) + " " KIUVOLA_VERSION "\n");
    }

    // An option's value: attached ("--speed=50") or the next argument ("--speed 50").
    const auto TakeValue = [&](std::string_view& value) {
      if (attached) {
        value = attachedValue;
      } else if (i + 1 < argc && argv[i + 1] != nullptr) {
        // Moves the outer loop on as well, so the value is not read again as an option. It is
        // taken whatever it looks like: "--speed --mute" complains that '--mute' is no whole
        // number.
        value = argv[++i];
      } else {
        return false;
      }
      return true;
    };
    const Option* option = nullptr;
    for (const Option& each : kOptions) {
      if (each.kind == Kind::Button) continue;  // the settings file's only
      // The name begins with "--" by now, so the cut is in range; "--=x" leaves an empty spelling,
      // which matches nothing.
      const std::string_view spelt = name.substr(2);
      // A negated option is known only by its "no-" form: "--no-pad" finds pad, and "--pad" is
      // unknown. no-config is not negated; the prefix is part of its name.
      if (each.negated ? spelt.starts_with("no-") && spelt.substr(3) == each.name
                       : spelt == each.name)
        option = &each;
    }
    if (option == nullptr)
      return Fail(line, Format(CommandText("unknown option %s"), Quoted(name).c_str()));
    std::string_view value;
    switch (option->kind) {
      case Kind::Flag:
        if (attached) {
          return Fail(line, Format(CommandText("option %s takes no value"), Quoted(name).c_str()));
        }
        line.options.*option->flag = !option->negated;
        break;
      // Not reached, as the lookup skips buttons; it is here so that the switch names each Kind.
      case Kind::Button:
        break;
      case Kind::File:
        // An empty name is refused because an empty string is how the count of demos below tells
        // that no file was given.
        if (!TakeValue(value) || value.empty()) {
          return Fail(line, Format(CommandText("option %s needs a file"), Quoted(name).c_str()));
        }
        line.options.*option->file = value;
        break;
      case Kind::Number: {
        if (!TakeValue(value)) {
          return Fail(line, Format(CommandText("option %s needs a value"), Quoted(name).c_str()));
        }
        const Result<int> number = ReadWhole(value, *option, From::CommandLine);
        if (!number) return Fail(line, number.error());
        line.options.*option->number = *number;
        // Set even for "--speed 100", which the value alone could not tell from the default. A
        // speed from the settings file does not set it.
        line.options.speedGiven = line.options.speedGiven || option->number == &Options::speed;
        break;
      }
    }
  }
  // One demo at a time: recorded, played or timed.
  const Options& o = line.options;
  // Counted after the last argument, so their order does not matter. Each test adds 0 or 1, and
  // "--play a --play b" counts once, with b.
  const int demos = !o.record.empty() + !o.play.empty() + !o.timedemo.empty();
  if (demos > 1) {
    return Fail(line, CommandText("only one of '--record', '--play' and '--timedemo' at a time"));
  }
  return line;
}

}  // namespace kv::app
