// The panels drawn over the frame where the rules leave room: the pause's, with the keys, and
// in full screen, which has no title, the loss's.
#pragma once

#include <optional>
#include <string_view>

#include "platform/raster.h"

namespace kv::pads {
struct Layout;
}

namespace kv::fGame {

enum class Loss;

// A panel and where it lies on the display's image (pShow's pixels): centred on it.
struct Panel {
  platform::Image image;
  platform::Rect at;
};

// "Tauko", the keys in Finnish, P to go on; with muted, that the sound is off; with a pad's
// layout, its buttons beside the keys.
Panel PausePanel(bool muted, const pads::Layout* pad = nullptr);
// What a lost game's title says, and its cause: score is its points and the best ("12
// pistettä, paras 40"), empty where the title has none.
Panel LossPanel(Loss cause, std::string_view score, bool muted);

}  // namespace kv::fGame
