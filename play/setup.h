// How the player asked a run to go: what the options give the play layer. Plain data, so that
// the options above can fill it from their one table.
#pragma once

#include "play/pad_layout.h"

namespace kv::play {

struct Setup {
  int scale = 1;    // the window at scale x 800 x 600
  int speed = 100;  // the timers' clock at this percent of real time, 10-100
  bool fullscreen = false;
  bool paused = false;          // hold the game after its first tick, until P
  bool pauseUnfocused = false;  // also hold it while the window has no keyboard focus
  bool mute = false;            // the sound off: M turns it on and off
  bool integerScale = false;    // full screen by whole factors only
  bool pad = true;              // the pads play too, from the first frame on
  bool lossPanel = true;        // a lost game's panel in a window too (full screen always has it)
  pads::Layout padLayout = pads::DefaultLayout();
};

}  // namespace kv::play
