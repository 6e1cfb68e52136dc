/*
 * Draws into pixel images in software, with block transfers, clears and lines each cut to a
 * rectangle before a pixel is written. Callers of the surface functions speak in drawing-area
 * coordinates: the clip is settled first, and area.x and area.y shift the result into image
 * pixels, which keeps a border out of reach. The overloads without a clip pass the whole drawing
 * area to those with one. DrawLine also scales drawing units to pixels, then leaves the drawing to
 * DrawLinePixels, which knows nothing of surfaces.
 */
#include "platform/raster.h"

#include <algorithm>
#include <cmath>

namespace kv::platform {

Rect Intersect(const Rect& a, const Rect& b) {
  // In 64 bits: a far-off corner plus its size must not wrap round.
  const long long left = std::max<long long>(a.x, b.x);
  const long long top = std::max<long long>(a.y, b.y);
  const long long right = std::min<long long>(0LL + a.x + a.width, 0LL + b.x + b.width);
  const long long bottom = std::min<long long>(0LL + a.y + a.height, 0LL + b.y + b.height);
  // Rectangles that only touch share nothing: columns 0 to 9 and 10 to 19 give left 10 and right
  // 10. Every empty result is the same all-zero Rect.
  if (right <= left || bottom <= top) return Rect{};
  return Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
              static_cast<int>(bottom - top)};
}

Rect Union(const Rect& a, const Rect& b) {
  // Without these two tests an all-zero Rect would drag the box to the origin: joined with {50,
  // 50, 10, 10} it would give {0, 0, 60, 60}.
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return Rect{left, top, right - left, bottom - top};
}

Image MakeImage(int width, int height, Pixel fill) {
  Image image;
  // A negative size becomes 0 before the cast below, which would turn it into a huge count.
  image.width = std::max(width, 0);
  image.height = std::max(height, 0);
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, fill);
  return image;
}

Surface MakeSurface(int width, int height, Colour backColour) {
  return MakeBorderedSurface(width, height, 0, backColour);
}

Surface MakeBorderedSurface(int width, int height, int border, Colour backColour) {
  Surface surface;
  surface.backColour = backColour;
  // The fill covers the border too; Clear later repaints the drawing area alone.
  surface.image = MakeImage(width, height, ToPixel(backColour));
  surface.area =
      Rect{border, border, std::max(width - 2 * border, 0), std::max(height - 2 * border, 0)};
  return surface;
}

void SetPicture(Surface& surface, Picture picture) {
  // The image is a copy, since the picture is shared and const while the surface goes on being
  // drawn into. The area then covers the whole picture, without a border. A null picture only
  // removes the background. This must come before the move below, which empties the pointer.
  if (surface.growsToPicture && picture) {
    surface.image = *picture;
    surface.area = picture->Bounds();
  }
  surface.picture = std::move(picture);
}

void Clear(Surface& surface) {
  Clear(surface, Rect{0, 0, surface.area.width, surface.area.height});
}

void Clear(Surface& surface, const Rect& clip) {
  const Rect& a = surface.area;
  const Rect box = Intersect(clip, Rect{0, 0, a.width, a.height});
  if (box.Empty()) return;
  const Pixel base = ToPixel(surface.backColour);
  // The picture's part of the box, in area coordinates.
  const Rect shown = surface.picture ? Intersect(surface.picture->Bounds(), box) : Rect{};
  for (int y = box.y; y < box.y + box.height; ++y) {
    Pixel* row = &surface.image.At(a.x + box.x, a.y + y);
    Pixel* const end = row + box.width;
    // A picture 10 wide and a box of 20 columns from x = 4: 6 pixels come from the picture, row
    // moves past them, and the last fill writes the other 14. With no picture in the box, shown
    // has height 0 and the whole row is base colour.
    if (y >= shown.y && y < shown.y + shown.height) {
      std::fill(row, row + (shown.x - box.x), base);
      row = std::copy_n(&surface.picture->At(shown.x, y), shown.width, row + (shown.x - box.x));
    }
    std::fill(row, end, base);
  }
}

namespace {

template <typename Op>
void Transfer(Pixel* dest, const Pixel* src, int count, Op op) {
  for (int i = 0; i < count; ++i) dest[i] = op(dest[i], src[i]);
}

}  // namespace

bool BitBlt(Surface& dest, int x, int y, int width, int height, const Surface& src, int srcX,
            int srcY, RasterOp op) {
  return BitBlt(dest, x, y, width, height, src, srcX, srcY, op,
                Rect{0, 0, dest.area.width, dest.area.height});
}

bool BitBlt(Surface& dest, int x, int y, int width, int height, const Surface& src, int srcX,
            int srcY, RasterOp op, const Rect& clip) {
  // The block in dest's area coordinates, cut to dest's area and the clip, then to what src holds.
  Rect block = Intersect(Rect{x, y, width, height},
                         Intersect(clip, Rect{0, 0, dest.area.width, dest.area.height}));
  // Source column 0 falls on dest column x - srcX. With x = 100, srcX = 30 and a source 50 wide,
  // the source covers 70 to 119, so a block 40 wide is cut to 20.
  block = Intersect(block, Rect{x - srcX, y - srcY, src.area.width, src.area.height});
  if (block.Empty()) return false;

  for (int row = 0; row < block.height; ++row) {
    const int dy = block.y + row;
    Pixel* d = &dest.image.At(dest.area.x + block.x, dest.area.y + dy);
    // What clipping took off the block's left or top is skipped in the source as well: with x = -5
    // and srcX = 0, the block starts at 0 and reading starts at source column 5.
    const Pixel* s = &src.image.At(src.area.x + block.x - x + srcX, src.area.y + dy - y + srcY);
    switch (op) {
      case RasterOp::SrcCopy:
        std::copy_n(s, block.width, d);
        break;
      case RasterOp::SrcAnd:
        Transfer(d, s, block.width, [](Pixel a, Pixel b) { return a & b; });
        break;
      case RasterOp::SrcInvert:
        Transfer(d, s, block.width, [](Pixel a, Pixel b) { return a ^ b; });
        break;
    }
  }
  return true;
}

void DrawLinePixels(Image& image, const Rect& clip, double x1, double y1, double x2, double y2,
                    int width, Pixel pixel) {
  const Rect bounds = Intersect(clip, image.Bounds());
  // End points snap to whole pixels, as a classic pen does; a thick pen is a disc swept along the
  // line, which gives the round ends.
  const long ax = std::lround(x1), ay = std::lround(y1);
  const long bx = std::lround(x2), by = std::lround(y2);
  auto plot = [&](long px, long py) {
    if (bounds.Contains(px, py)) image.At(static_cast<int>(px), static_cast<int>(py)) = pixel;
  };
  if (width <= 1) {
    // Bresenham's line: dy is kept negative, and both tests use the e2 taken before either step,
    // so one turn may move diagonally. From (0, 0) to (3, 1) it plots (0, 0), (1, 0), (2, 1), (3,
    // 1). The end test follows the plot, so a line of no length still gives one pixel.
    long dx = std::labs(bx - ax), dy = -std::labs(by - ay);
    long sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    long err = dx + dy, px = ax, py = ay;
    for (;;) {
      plot(px, py);
      if (px == bx && py == by) break;
      long e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        px += sx;
      }
      if (e2 <= dx) {
        err += dx;
        py += sy;
      }
    }
    return;
  }
  const double r = width / 2.0;
  const double vx = static_cast<double>(bx - ax), vy = static_cast<double>(by - ay);
  const double len2 = vx * vx + vy * vy;
  const long reach = static_cast<long>(std::ceil(r));
  // The scan is cut to bounds beforehand, so a thick line reaching far outside costs only the
  // pixels within.
  const long left = std::max<long>(std::min(ax, bx) - reach, bounds.x);
  const long top = std::max<long>(std::min(ay, by) - reach, bounds.y);
  const long right = std::min<long>(std::max(ax, bx) + reach, 0L + bounds.x + bounds.width - 1);
  const long bottom = std::min<long>(std::max(ay, by) + reach, 0L + bounds.y + bounds.height - 1);
  for (long py = top; py <= bottom; ++py) {
    for (long px = left; px <= right; ++px) {
      // t is the place on the line nearest the pixel, 0 at the start and 1 at the end; clamping it
      // rounds the ends. Equal end points would divide by zero, so t stays 0 and a disc is drawn.
      double t = len2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / len2 : 0.0;
      t = std::clamp(t, 0.0, 1.0);
      const double ex = px - (ax + t * vx), ey = py - (ay + t * vy);
      // For a level line of width 3, r is 1.5: rows at distance 0 and 1 pass, 2 does not.
      if (ex * ex + ey * ey < r * r) plot(px, py);
    }
  }
}

void DrawLine(Surface& surface, const DrawState& state, double x1, double y1, double x2, double y2,
              Colour colour) {
  DrawLine(surface, state, x1, y1, x2, y2, colour,
           Rect{0, 0, surface.area.width, surface.area.height});
}

void DrawLine(Surface& surface, const DrawState& state, double x1, double y1, double x2, double y2,
              Colour colour, const Rect& clip) {
  const double ox = surface.area.x, oy = surface.area.y;
  // DrawLinePixels clips to the image, border included, so the cut to the drawing area has to
  // happen here.
  const Rect inArea = Intersect(clip, Rect{0, 0, surface.area.width, surface.area.height});
  DrawLinePixels(
      surface.image,
      Rect{inArea.x + surface.area.x, inArea.y + surface.area.y, inArea.width, inArea.height},
      ox + x1 * state.scaleX, oy + y1 * state.scaleY, ox + x2 * state.scaleX,
      oy + y2 * state.scaleY, state.penWidth, ToPixel(colour));
}

Rect LineBox(const DrawState& state, double x1, double y1, double x2, double y2) {
  // The end points snap to whole pixels and a pen reaches half its width around them.
  const double reach = std::max(state.penWidth, 1) / 2.0 + 2;
  const double left = std::min(x1 * state.scaleX, x2 * state.scaleX) - reach;
  const double top = std::min(y1 * state.scaleY, y2 * state.scaleY) - reach;
  const double right = std::max(x1 * state.scaleX, x2 * state.scaleX) + reach;
  const double bottom = std::max(y1 * state.scaleY, y2 * state.scaleY) + reach;
  // An end that far off, or not a number, gives no box in whole pixels: the line gets one larger
  // than any drawing area instead, so that whatever it may change is redrawn.
  constexpr double kFar = 1e8;
  if (!(left > -kFar && top > -kFar && right < kFar && bottom < kFar))
    return Rect{-1000000, -1000000, 2000000, 2000000};
  const int x = static_cast<int>(std::floor(left)), y = static_cast<int>(std::floor(top));
  // Rounded outwards, plus 1 because a Rect's right edge is exclusive: x from 10 to 20 with pen 1
  // and scale 1 spans 7.5 to 22.5, giving x = 7 and width 17.
  return Rect{x, y, static_cast<int>(std::ceil(right)) - x + 1,
              static_cast<int>(std::ceil(bottom)) - y + 1};
}

}  // namespace kv::platform
