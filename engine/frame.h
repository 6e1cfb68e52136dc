// The frame being drawn, kept as the list of its draw calls. At the present it is compared with
// the frame on screen, and only the rectangles where the two differ are drawn again, from the
// background up, and sent: a frame like the last is neither drawn nor sent.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/raster.h"

namespace kv::mMotor {

// The back buffer is cleared: a new frame begins, over the buffer's background as it is now.
void BeginFrame();

// The calls of the frame. Outside a frame (no clear since the last present) each one draws on the
// back buffer at once, and the next present sends the whole of it.
void FrameSprite(int x, int y, int width, int height, int slot);
void FrameLine(double x1, double y1, double x2, double y2, platform::Colour colour);
void FrameText(std::string_view text);

// A slot's pictures were replaced: frames that drew it are no longer the same.
void SpriteChanged(int slot);

// Draws what changed onto the back buffer and puts it on the display.
void PresentFrame();

// A checksum of the draw calls of the frame on the display (0 when none is known), for the tests
// that hold recorded games to the rules: it depends on what the rules draw, not on how the font
// and picture libraries render it. Computed only when asked.
std::uint64_t ShownCallsDigest();

}  // namespace kv::mMotor
