// Pixel images and the drawing surfaces the window keeps: block transfers, clear, lines, and the
// one clipping rule they all share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kv::platform {

// A colour as the game writes it: red in the low byte, then green, then blue.
using Colour = std::uint32_t;

// Pixels are XRGB8888 (0x00RRGGBB), the window surface's own layout, so a present is a plain copy.
using Pixel = std::uint32_t;

constexpr Pixel ToPixel(Colour c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool Empty() const { return width <= 0 || height <= 0; }
  bool operator==(const Rect&) const = default;
  bool Contains(long px, long py) const {
    return px >= x && py >= y && px - x < width && py - y < height;
  }
};

// The part of a that lies inside b: every clip in the drawing code goes through here.
Rect Intersect(const Rect& a, const Rect& b);
// The smallest rectangle that holds both a and b; an empty one adds nothing to the other.
Rect Union(const Rect& a, const Rect& b);

// Pixel storage that leaves new pixels unset when it grows: whoever makes an image writes all of
// it (a fill, a copy, a decoder), so a zero fill first would only be paid for twice.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <typename U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using Pixels = std::vector<Pixel, UnsetAllocator<Pixel>>;

struct Image {
  int width = 0;
  int height = 0;
  Pixels pixels;  // row-major, width * height

  const Pixel& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  Pixel& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool Empty() const { return width == 0 || height == 0; }
  Rect Bounds() const { return Rect{0, 0, width, height}; }
};

Image MakeImage(int width, int height, Pixel fill);

// A decoded picture, shared by every surface that shows it: the loader hands out the same one for
// the same file content, so that nothing is decoded or copied twice.
using Picture = std::shared_ptr<const Image>;

// A drawing surface that keeps its image between repaints, with a background picture and base
// colour for clearing. Coordinates start at the corner of its drawing area, which lies inside
// its border, if it has one.
struct Surface {
  Image image;
  Rect area;                     // the drawing area, in image pixels
  Picture picture;               // background picture, drawn unscaled at (0, 0) by Clear
  Colour backColour = 0xC0C0C0;  // base colour under the picture
  bool growsToPicture = false;   // a sprite holder takes the size of the picture put into it
};

// What text and lines are drawn with. Only the back buffer has it.
struct DrawState {
  // Text and lines are placed in drawing units: pixel = unit * scale.
  double scaleX = 1.0;
  double scaleY = 1.0;
  double currentX = 0.0;  // where the next text begins
  double currentY = 0.0;
  std::string fontName = "Arial";
  double fontSize = 8.0;  // points
  int fontWeight = 400;
  Colour foreColour = 0x000000;
  int penWidth = 1;  // pixels

  bool operator==(const DrawState&) const = default;
};

Surface MakeSurface(int width, int height, Colour backColour);

// A surface whose drawing area is its whole image; with border, the area starts border pixels in.
Surface MakeBorderedSurface(int width, int height, int border, Colour backColour);

// Puts a picture into the surface: as its background (Clear shows it), and for a holder that
// grows, as its image too. The old picture is let go.
void SetPicture(Surface& surface, Picture picture);

// The image becomes the base colour with the background picture over it, within clip (drawing-area
// coordinates) where one is given.
void Clear(Surface& surface);
void Clear(Surface& surface, const Rect& clip);

enum class RasterOp : std::uint32_t {
  SrcCopy = 0xCC0020,    // dest = src
  SrcAnd = 0x8800C6,     // dest = dest AND src
  SrcInvert = 0x660046,  // dest = dest XOR src
};

// Block transfer of width x height pixels from (srcX, srcY) of src to (x, y) of dest, bit by bit
// on every channel, in each surface's drawing-area coordinates. The block is clipped to dest's
// drawing area, and pixels whose source would lie outside src's drawing area are left untouched:
// a block larger than its source copies only what exists. Answers whether any pixel moved.
bool BitBlt(Surface& dest, int x, int y, int width, int height, const Surface& src, int srcX,
            int srcY, RasterOp op);
// The same, changing only the pixels of dest inside clip (drawing-area coordinates).
bool BitBlt(Surface& dest, int x, int y, int width, int height, const Surface& src, int srcX,
            int srcY, RasterOp op, const Rect& clip);

// A straight line between two points in drawing units, in the pen's width (pixels), with round
// ends. Neither the text colour nor the current position changes.
void DrawLine(Surface& surface, const DrawState& state, double x1, double y1, double x2, double y2,
              Colour colour);
// The same, changing only the pixels inside clip (drawing-area coordinates).
void DrawLine(Surface& surface, const DrawState& state, double x1, double y1, double x2, double y2,
              Colour colour, const Rect& clip);
// The drawing-area pixels that DrawLine may change.
Rect LineBox(const DrawState& state, double x1, double y1, double x2, double y2);

// The same line in image pixels, clipped to clip.
void DrawLinePixels(Image& image, const Rect& clip, double x1, double y1, double x2, double y2,
                    int width, Pixel pixel);

}  // namespace kv::platform
