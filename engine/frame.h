// The frame being drawn, kept as the list of its draw calls. At the present it is compared with
// the frame on screen, and only the rectangles where the two differ are drawn again, from the
// background up, and sent: a frame like the last is neither drawn nor sent.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/raster.h"

namespace kv::mMotor {

// One of a frame's draw calls, as the rules made it.
struct DrawCall {
  enum class Kind { Sprite, Line, Text };
  Kind kind = Kind::Sprite;
  platform::Rect box;  // the buffer pixels it may change, in drawing-area coordinates
  // A sprite: its block and slot, and which pictures the slot held.
  int x = 0, y = 0, width = 0, height = 0, slot = 0;
  unsigned pictures = 0;
  // A line: its end points and colour; a text: its string. Both: the buffer's drawing state.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  platform::Colour colour = 0;
  std::string text;
  platform::DrawState state;

  bool operator==(const DrawCall&) const = default;
};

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

// The frame on the display as the rules drew it: its draw calls in order (null where the buffer
// was drawn on outside a frame, so that they do not describe it), and the background it was
// cleared to.
const std::vector<DrawCall>* ShownCalls();
const platform::Picture& ShownBackground();
platform::Colour ShownBackColour();

}  // namespace kv::mMotor
