// Pixel images and the drawing surfaces the window keeps: block transfers, clear, lines, and the
// one clipping rule they all share.
#pragma once

#include <cstdint>
#include <string>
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
  bool Contains(long px, long py) const {
    return px >= x && py >= y && px - x < width && py - y < height;
  }
};

// The part of a that lies inside b: every clip in the drawing code goes through here.
Rect Intersect(const Rect& a, const Rect& b);

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;  // row-major, width * height

  const Pixel& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  Pixel& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool Empty() const { return width == 0 || height == 0; }
  Rect Bounds() const { return Rect{0, 0, width, height}; }
};

Image MakeImage(int width, int height, Pixel fill);

// A drawing surface that keeps its image between repaints, with a background picture and base
// colour for clearing. Coordinates start at the corner of its drawing area, which lies inside
// its border, if it has one.
struct Surface {
  Image image;
  Rect area;                     // the drawing area, in image pixels
  Image picture;                 // background picture, drawn unscaled at (0, 0) by Clear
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
};

Surface MakeSurface(int width, int height, Colour backColour);

// A surface whose drawing area is its whole image; with border, the area starts border pixels in.
Surface MakeBorderedSurface(int width, int height, int border, Colour backColour);

// Puts a picture into the surface: as its background (Clear shows it), and for a holder that
// grows, as its image too. The old picture is freed.
void SetPicture(Surface& surface, Image&& picture);

// The image becomes the base colour with the background picture over it.
void Clear(Surface& surface);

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

// A straight line between two points in drawing units, in the pen's width (pixels), with round
// ends. Neither the text colour nor the current position changes.
void DrawLine(Surface& surface, const DrawState& state, double x1, double y1, double x2, double y2,
              Colour colour);

// The same line in image pixels, clipped to clip.
void DrawLinePixels(Image& image, const Rect& clip, double x1, double y1, double x2, double y2,
                    int width, Pixel pixel);

}  // namespace kv::platform
