// The pads: game controllers through SDL's game-controller API, with SDL's own mappings and the
// player's (SDL_GAMECONTROLLERCONFIG, read by SDL itself), their buttons as the platform's own
// codes whatever the pad's make. They come and go, and press and release, as events of the window
// (platform/video.h).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace kv::platform {

// By place on the pad, as SDL's mappings name them: A is the lowest of the four face buttons and
// X the left one, whatever a pad prints on them; the shoulders are the buttons above the triggers.
enum class Button {
  A,
  B,
  X,
  Y,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DPadUp,
  DPadDown,
  DPadLeft,
  DPadRight,
  Count
};

// Each button's name, as in SDL's mapping strings ("leftshoulder").
inline constexpr std::array<std::string_view, static_cast<std::size_t>(Button::Count)>
    kButtonNames = {"a",
                    "b",
                    "x",
                    "y",
                    "back",
                    "guide",
                    "start",
                    "leftstick",
                    "rightstick",
                    "leftshoulder",
                    "rightshoulder",
                    "dpup",
                    "dpdown",
                    "dpleft",
                    "dpright"};

constexpr std::string_view ButtonName(Button button) {
  return kButtonNames[static_cast<std::size_t>(button)];
}

constexpr std::optional<Button> ButtonNamed(std::string_view name) {
  for (std::size_t i = 0; i < kButtonNames.size(); ++i) {
    if (kButtonNames[i] == name) return static_cast<Button>(i);
  }
  return std::nullopt;
}

// Starts SDL's game controllers. Each pad connected then, and each one connected later, comes as
// an event, as do its buttons; one that goes away comes as one too. Called once, after the first
// frame, so that the start does not wait for the devices.
void StartPads();
// Closes every pad and SDL's game controllers, at the end.
void StopPads();
// Whether a pad is connected now. While one is, the event pump asks for its buttons often enough
// that a press wakes a resting game within 50 ms: a pad does not wake the display's connection.
bool PadConnected();

}  // namespace kv::platform
