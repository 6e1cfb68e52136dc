// Which pad's button holds which of the game's keys: plain data, for the options to fill.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "platform/keys.h"
#include "platform/pad.h"

namespace kv::pads {

// The keys the rules read, in the order of a layout's buttons.
inline constexpr std::array<platform::Key, 6> kGameKeys = {
    platform::Key::Escape, platform::Key::Space, platform::Key::A,
    platform::Key::I,      platform::Key::O,     platform::Key::S};
constexpr std::size_t kKeys = kGameKeys.size();

// Where the key stands in kGameKeys; kKeys for a key the rules do not read.
constexpr std::size_t SlotOf(platform::Key key) {
  std::size_t slot = 0;
  while (slot < kKeys && kGameKeys[slot] != key) ++slot;
  return slot;
}

// The button of each game key, in the order of kGameKeys; none for Escape, so that no one press
// ends a game.
struct Layout {
  std::array<std::optional<platform::Button>, kKeys> keys;

  // One of kGameKeys' (another throws std::out_of_range).
  constexpr std::optional<platform::Button>& operator[](platform::Key key) {
    return keys.at(SlotOf(key));
  }
  constexpr const std::optional<platform::Button>& operator[](platform::Key key) const {
    return keys.at(SlotOf(key));
  }
  friend bool operator==(const Layout&, const Layout&) = default;
};

// The whisk and the score on the shoulders, held by the forefingers, so that the right thumb stays
// free to throw on A; the refill on X beside it, and O on the d-pad's down, under the left thumb.
constexpr Layout DefaultLayout() {
  Layout def;
  def[platform::Key::Space] = platform::Button::A;
  def[platform::Key::A] = platform::Button::LeftShoulder;
  def[platform::Key::S] = platform::Button::RightShoulder;
  def[platform::Key::I] = platform::Button::X;
  def[platform::Key::O] = platform::Button::DPadDown;
  return def;
}

}  // namespace kv::pads
