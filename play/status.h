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
  // The best at the game's speed, this game included, once a lost game has gone through the
  // table; record: above every game before it.
  std::optional<std::int32_t> best = std::nullopt;
  bool record = false;
  std::optional<mGame::Loss> cause = std::nullopt;  // why the game was lost, once it is
  bool fullScreen = false;
  // While a pad is connected, its buttons: the pause panel lists them beside the keys.
  std::optional<pads::Layout> pad = std::nullopt;
};

// The window's title for the status.
std::string TitleOf(const Status& status);
// The panel over the frame: a pause's with the keys that work in it, and in full screen, which
// has no title, a loss's. None (empty) otherwise.
std::vector<fGame::PanelLine> PanelOf(const Status& status);

}  // namespace kv::play
