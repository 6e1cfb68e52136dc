// Text on a surface: fonts found by name through the system's font configuration.
#pragma once

#include <optional>
#include <string_view>

#include "platform/raster.h"

namespace kv::platform {

// The font family asked for where a text names none.
inline constexpr char kDefaultFont[] = "Arial";

// Prints UTF-8 text with its top-left corner at the state's current position (drawing units), in
// its font and text colour, on a transparent background, clipped to the surface's drawing area.
// The current position moves on past the text. Answers false where no font could be had (an
// unknown name is replaced by the system's own choice, so that means no font at all).
bool Print(Surface& surface, DrawState& state, std::string_view text);
// The same, changing only the pixels inside clip (drawing-area coordinates).
bool Print(Surface& surface, DrawState& state, std::string_view text, const Rect& clip);

// The drawing-area pixels that Print would cover, from the state's current position; empty where
// it would draw nothing.
Rect PrintBox(const DrawState& state, std::string_view text);

// The width and height in pixels that Print would cover; empty where no font could be had.
std::optional<Rect> MeasureText(const DrawState& state, std::string_view text);

}  // namespace kv::platform
