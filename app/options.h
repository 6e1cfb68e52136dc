// The game's command line: what the player asked for, or what to print before exiting.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/input.h"
#include "platform/pad.h"

namespace kv::app {

struct Options {
  int scale = 1;            // --scale N (1-4): a window of N*800 x N*600, every pixel N x N
  int speed = 100;          // --speed P (10-100): the game's clock at P percent
  bool fullscreen = false;  // --fullscreen
  bool paused = false;      // --paused: start paused on the first frame
  bool pauseUnfocused =
      false;                // --pause-unfocused: also pause while the window has no keyboard focus
  bool speedGiven = false;  // --speed was given (a replay otherwise runs at its recorded speed)
  bool scores = false;      // --scores: print the best scores and exit
  std::string record;       // --record FILE: record the run as a demo
  std::string play;         // --play FILE: replay a demo
  std::string timedemo;     // --timedemo FILE: replay a demo as fast as it goes, and time it
  bool mute = false;        // --mute: start with the sound off
  bool integerScale = false;  // --integer-scale: full screen by whole factors only
  bool noConfig = false;      // --no-config: the settings file is neither read nor written
  bool pad = true;            // --no-pad, or pad=false in the settings file: pads are ignored
  // pad-throw=a and the like, in the settings file: a game key moved to another button, by
  // platform::GameKey; none where the default stands.
  std::array<std::optional<platform::Button>, static_cast<std::size_t>(platform::GameKey::Count)>
      padButtons{};
};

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
