// The pads' side of the event pump, for the platform's own use: nothing above it includes this.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/video.h"

namespace kv::platform {

// A pad that came or went, or a button of one that went down or up: the window's event, or none
// for the events of SDL's that are no pad's (and for a pad SDL cannot map).
std::optional<Event> PadEventOf(const SDL_Event& e);

}  // namespace kv::platform
