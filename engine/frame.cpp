#include "engine/frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"
#include "window/fgame.h"

namespace kv::mMotor {

using namespace kv::platform;

namespace {

using Call = DrawCall;

struct Frame {
  bool known = false;     // false: what the buffer holds is not described by the calls
  unsigned surfaces = 0;  // the window's surfaces it was drawn on
  Picture picture;        // the background it was cleared to; held, so that it cannot be mistaken
  Colour backColour = 0;
  std::vector<Call> calls;
};

Frame drawing;  // the frame since the last clear
Frame shown;    // the frame on the display, which the buffer's visible part holds between frames
bool recording = false;
std::array<unsigned, fGame::kSpriteSlots> spritePictures{};

// The part of the buffer the display shows.
Rect Visible() {
  return Intersect(Rect{0, 0, fGame::pShow.area.width, fGame::pShow.area.height},
                   Rect{0, 0, fGame::pBuffer.area.width, fGame::pBuffer.area.height});
}

void Draw(const Call& call, const Rect& clip) {
  Surface& buffer = fGame::pBuffer;
  switch (call.kind) {
    case Call::Kind::Sprite:
      BitBlt(buffer, call.x, call.y, call.width, call.height, fGame::pMask[call.slot], 0, 0,
             RasterOp::SrcAnd, clip);
      BitBlt(buffer, call.x, call.y, call.width, call.height, fGame::pPicture[call.slot], 0, 0,
             RasterOp::SrcInvert, clip);
      break;
    case Call::Kind::Line:
      DrawLine(buffer, call.state, call.x1, call.y1, call.x2, call.y2, call.colour, clip);
      break;
    case Call::Kind::Text: {
      DrawState state = call.state;
      Print(buffer, state, call.text, clip);
      break;
    }
  }
}

void Record(Call&& call) {
  if (recording) {
    drawing.calls.push_back(std::move(call));
    return;
  }
  // Drawn at once: the buffer no longer holds the frame on screen.
  Draw(call, Rect{0, 0, fGame::pBuffer.area.width, fGame::pBuffer.area.height});
  shown.known = false;
}

void Add(std::vector<Rect>& rects, const Rect& box) {
  const Rect r = Intersect(box, Visible());
  if (!r.Empty()) rects.push_back(r);
}

// Where the frame differs from the one on screen, as rectangles that do not overlap.
std::vector<Rect> Changes(const Frame& now, const Frame& before) {
  std::vector<Rect> rects;
  if (!before.known || before.surfaces != now.surfaces || now.picture != before.picture ||
      now.backColour != before.backColour) {
    Add(rects, Visible());
    return rects;
  }
  const std::size_t n = std::max(now.calls.size(), before.calls.size());
  for (std::size_t i = 0; i < n; ++i) {
    const bool inNow = i < now.calls.size(), inBefore = i < before.calls.size();
    if (inNow && inBefore && now.calls[i] == before.calls[i]) continue;
    if (inNow) Add(rects, now.calls[i].box);
    if (inBefore) Add(rects, before.calls[i].box);
  }
  // Overlapping rectangles become their bounding box, until none overlap: no pixel is drawn twice.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < rects.size() && !merged; ++j) {
        if (Intersect(rects[i], rects[j]).Empty()) continue;
        rects[i] = Union(rects[i], rects[j]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
      }
    }
  }
  return rects;
}

// A frame whose background picture is new, on a buffer that otherwise holds the frame on screen.
bool NewPictureOnly(const Frame& now, const Frame& before) {
  return before.known && before.surfaces == now.surfaces && now.backColour == before.backColour &&
         now.picture && now.picture != before.picture;
}

// The full rows of the display that show nothing but the frame's picture, where no call draws;
// the other rows go to rest. None where the picture does not span the display's width.
std::vector<Rect> PlainRows(const Frame& now, std::vector<Rect>& rest) {
  const Rect visible = Visible();
  const Rect pictured = Intersect(now.picture->Bounds(), visible);
  if (pictured.Empty() || pictured.x != visible.x || pictured.width != visible.width) return {};
  std::vector<bool> plain(static_cast<std::size_t>(visible.height), false);
  for (int y = pictured.y; y < pictured.y + pictured.height; ++y) {
    plain[static_cast<std::size_t>(y - visible.y)] = true;
  }
  for (const Call& call : now.calls) {
    const Rect box = Intersect(call.box, visible);
    for (int y = box.y; y < box.y + box.height; ++y) {
      plain[static_cast<std::size_t>(y - visible.y)] = false;
    }
  }
  std::vector<Rect> rows;
  rest.clear();
  for (int y = 0; y < visible.height;) {
    const bool isPlain = plain[static_cast<std::size_t>(y)];
    int end = y + 1;
    while (end < visible.height && plain[static_cast<std::size_t>(end)] == isPlain) ++end;
    (isPlain ? rows : rest).push_back(Rect{visible.x, visible.y + y, visible.width, end - y});
    y = end;
  }
  return rows;
}

}  // namespace

void BeginFrame() {
  drawing =
      Frame{true, fGame::SurfacesMade(), fGame::pBuffer.picture, fGame::pBuffer.backColour, {}};
  recording = true;
}

void FrameSprite(int x, int y, int width, int height, int slot) {
  Call call;
  call.kind = Call::Kind::Sprite;
  call.box = Rect{x, y, width, height};
  call.x = x;
  call.y = y;
  call.width = width;
  call.height = height;
  call.slot = slot;
  call.pictures = spritePictures[static_cast<std::size_t>(slot)];
  Record(std::move(call));
}

void FrameLine(double x1, double y1, double x2, double y2, Colour colour) {
  Call call;
  call.kind = Call::Kind::Line;
  // Only the pen and the scale draw a line: the text's state must not make two lines differ.
  call.state.scaleX = fGame::pBufferDrawing.scaleX;
  call.state.scaleY = fGame::pBufferDrawing.scaleY;
  call.state.penWidth = fGame::pBufferDrawing.penWidth;
  call.box = LineBox(call.state, x1, y1, x2, y2);
  call.x1 = x1;
  call.y1 = y1;
  call.x2 = x2;
  call.y2 = y2;
  call.colour = colour;
  Record(std::move(call));
}

void FrameText(std::string_view text) {
  DrawState& state = fGame::pBufferDrawing;
  Call call;
  call.kind = Call::Kind::Text;
  call.state = state;
  call.state.penWidth = 1;  // nor the pen two texts
  call.text = text;
  call.box = PrintBox(state, text);
  // The current position moves on past the text, as printing it moves it.
  if (state.scaleX != 0.0) state.currentX += call.box.width / state.scaleX;
  Record(std::move(call));
}

void SpriteChanged(int slot) { ++spritePictures[static_cast<std::size_t>(slot)]; }

const std::vector<DrawCall>* ShownCalls() { return shown.known ? &shown.calls : nullptr; }

const Picture& ShownBackground() { return shown.picture; }

Colour ShownBackColour() { return shown.backColour; }

void PresentFrame() {
  std::vector<Rect> changed;
  Surface& buffer = fGame::pBuffer;
  platform::Backdrop backdrop;
  if (recording) {
    changed = Changes(drawing, shown);
    if (NewPictureOnly(drawing, shown)) {
      // A new background: where the window holds the picture, the rows that show it alone go on
      // screen first, and come into the buffer only once the frame has gone.
      backdrop.picture = drawing.picture;
      std::vector<Rect> rest;
      backdrop.plain = PlainRows(drawing, rest);
      if (!backdrop.plain.empty() && fGame::ShowBackdrop(backdrop)) {
        changed = std::move(rest);
      } else {
        backdrop.plain.clear();
      }
    }
    // The frame's own background, whatever was set since its clear.
    std::swap(buffer.picture, drawing.picture);
    std::swap(buffer.backColour, drawing.backColour);
    for (const Rect& r : changed) {
      Clear(buffer, r);
      for (const Call& call : drawing.calls) {
        if (!Intersect(call.box, r).Empty()) Draw(call, r);
      }
    }
    std::swap(buffer.picture, drawing.picture);
    std::swap(buffer.backColour, drawing.backColour);
    std::swap(shown, drawing);
  } else {
    // Drawn on at once, outside a frame: the whole of it goes out, and nothing is known of it.
    Add(changed, Visible());
    shown.known = false;
  }
  drawing.known = false;
  drawing.picture.reset();
  recording = false;
  fGame::ShowDisplay(changed, backdrop.picture);
  if (backdrop.plain.empty()) return;
  std::swap(buffer.picture, shown.picture);
  std::swap(buffer.backColour, shown.backColour);
  for (const Rect& r : backdrop.plain) Clear(buffer, r);
  std::swap(buffer.picture, shown.picture);
  std::swap(buffer.backColour, shown.backColour);
  fGame::CatchUpDisplay();
}

}  // namespace kv::mMotor
