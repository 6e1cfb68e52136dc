// The game's options: one table for the command line and the settings file, and the command
// line's reading.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/keys.h"
#include "platform/result.h"
#include "play/setup.h"

namespace kv::app {

// What the player asked for: the run's setup for the play layer, and what only the program's
// start reads.
struct Options : play::Setup {
  bool speedGiven = false;  // --speed was given (a replay otherwise runs at its recorded speed)
  bool scores = false;      // --scores: print the best scores and exit
  std::string record;       // --record FILE: record the run as a demo
  std::string play;         // --play FILE: replay a demo
  std::string timedemo;     // --timedemo FILE: replay a demo as fast as it goes, and time it
  bool noConfig = false;    // --no-config: the settings file is neither read nor written
};

enum class Kind { Flag, Number, File, Button };

// One option: "--name" on the command line, "name=" in the settings file where it may be set
// there. A Number has its range and its default; a negated Flag is "--no-name" on the command
// line, which turns it off; a Button, in the settings file only, moves a game key to a pad's
// button. kept: F11 or M changes it in play, and the change is written back to the settings file.
struct Option {
  std::string_view name;
  Kind kind = Kind::Flag;
  bool Options::*flag = nullptr;
  int Options::*number = nullptr;
  std::string Options::*file = nullptr;
  platform::Key key = platform::Key::Space;  // a Button's
  bool negated = false;
  int low = 0;
  int high = 0;
  int initial = 0;
  bool inFile = false;
  bool kept = false;
};

inline constexpr Option kOptions[] = {
    {.name = "scale",
     .kind = Kind::Number,
     .number = &Options::scale,
     .low = 1,
     .high = 4,
     .initial = 1,
     .inFile = true},
    {.name = "speed",
     .kind = Kind::Number,
     .number = &Options::speed,
     .low = 10,
     .high = 100,
     .initial = 100,
     .inFile = true},
    {.name = "fullscreen", .flag = &Options::fullscreen, .inFile = true, .kept = true},
    {.name = "paused", .flag = &Options::paused},
    {.name = "pause-unfocused", .flag = &Options::pauseUnfocused, .inFile = true},
    {.name = "mute", .flag = &Options::mute, .inFile = true, .kept = true},
    {.name = "integer-scale", .flag = &Options::integerScale},
    {.name = "no-config", .flag = &Options::noConfig},
    {.name = "pad", .flag = &Options::pad, .negated = true, .inFile = true},
    {.name = "loss-panel", .flag = &Options::lossPanel, .negated = true, .inFile = true},
    // Escape has no button, so that no one press ends a game; Start and Back are the pause and
    // the new game, and hold no key.
    {.name = "pad-throw", .kind = Kind::Button, .key = platform::Key::Space, .inFile = true},
    {.name = "pad-refill", .kind = Kind::Button, .key = platform::Key::I, .inFile = true},
    {.name = "pad-single", .kind = Kind::Button, .key = platform::Key::O, .inFile = true},
    {.name = "pad-whisk", .kind = Kind::Button, .key = platform::Key::A, .inFile = true},
    {.name = "pad-score", .kind = Kind::Button, .key = platform::Key::S, .inFile = true},
    {.name = "scores", .flag = &Options::scores},
    {.name = "record", .kind = Kind::File, .file = &Options::record},
    {.name = "play", .kind = Kind::File, .file = &Options::play},
    {.name = "timedemo", .kind = Kind::File, .file = &Options::timedemo},
};

// A text as it may be quoted in a one-line message, in quotes: its control characters and its bytes
// that are not valid UTF-8 as \xHH (language::Printable).
std::string Quoted(std::string_view text);

// Where an option's value was given: its messages name it as the command line's or the file's.
enum class From { CommandLine, File };
// A whole number in the option's range, or why not.
Result<int> ReadWhole(std::string_view text, const Option& option, From from);

struct CommandLine {
  Options options;
  // Set: the program prints `output` on stdout and exits with it (0 for --help and --version),
  // or prints `error` (one line, no newline) on stderr and exits with it (2).
  std::optional<int> exitStatus;
  std::string output;
  std::string error;
};

// GNU style long options: "--scale 2" and "--scale=2" alike, "--" ends the options; -h is --help
// and -V --version. The arguments are read in order, and the first that ends the program
// decides. What they do not name stays as in start (the settings file's values, say).
CommandLine ParseCommandLine(int argc, const char* const* argv, const Options& start = Options{});

}  // namespace kv::app
