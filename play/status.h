// What the game shows of its life: one status value, made from the state and the score, from
// which the title and every panel are drawn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/score.h"
#include "play/pad_layout.h"
#include "play/state.h"
#include "window/panel.h"

namespace kv::play {

struct Status {
  State state = State::Playing;
  bool muted = false;
  std::int32_t points = 0;  // the level's points, as the readout shows them
  int level = 1;
  int target = 70;         // the level's points must pass it
  std::int32_t total = 0;  // the game's points, its levels together
  // The best at the game's speed as the table holds it (this game included, once a lost game has
  // gone through it), none where the speed has none yet; bestKnown: the table was read, or took
  // the lost game. record: the lost game is above every game before it.
  std::optional<std::int32_t> best = std::nullopt;
  bool bestKnown = false;
  bool record = false;
  std::optional<mGame::Loss> cause = std::nullopt;  // why the game was lost, once it is
  bool fullScreen = false;
  bool lossPanel = true;  // a lost game's panel in a window too
  // While a pad is connected, its buttons: the pause panel lists them beside the keys.
  std::optional<pads::Layout> pad = std::nullopt;
};

// The window's title for the status.
std::string TitleOf(const Status& status);
// The panel over the frame: a paused start's with the game's name, its keys and the first
// target; a pause's with the level's figures and the keys that work in it; a loss's with its
// cause and figures, in full screen, which has no title, and in a window unless the player asked
// for the bare picture. None (empty) otherwise.
std::vector<fGame::PanelLine> PanelOf(const Status& status);
// Where that panel lies: a loss's above the rules' bottom band, so that their last frame shows.
fGame::Place PlaceOf(const Status& status);

}  // namespace kv::play
