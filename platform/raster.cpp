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
  if (right <= left || bottom <= top) return Rect{};
  return Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
              static_cast<int>(bottom - top)};
}

Image MakeImage(int width, int height, Pixel fill) {
  Image image;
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
  surface.image = MakeImage(width, height, ToPixel(backColour));
  surface.area =
      Rect{border, border, std::max(width - 2 * border, 0), std::max(height - 2 * border, 0)};
  return surface;
}

void SetPicture(Surface& surface, Image&& picture) {
  if (surface.growsToPicture) {
    surface.image = picture;
    surface.area = picture.Bounds();
  }
  surface.picture = std::move(picture);
}

void Clear(Surface& surface) {
  const Rect& a = surface.area;
  const Pixel base = ToPixel(surface.backColour);
  // The picture's part of the area, in area coordinates.
  const Rect shown = Intersect(surface.picture.Bounds(), Rect{0, 0, a.width, a.height});
  for (int y = 0; y < a.height; ++y) {
    Pixel* row = &surface.image.At(a.x, a.y + y);
    int x = 0;
    if (y < shown.height) {
      std::copy_n(&surface.picture.At(0, y), shown.width, row);
      x = shown.width;
    }
    std::fill(row + x, row + a.width, base);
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
  // The block in dest's area coordinates, cut to dest's area, then to what src holds.
  Rect block = Intersect(Rect{x, y, width, height}, Rect{0, 0, dest.area.width, dest.area.height});
  block = Intersect(block, Rect{x - srcX, y - srcY, src.area.width, src.area.height});
  if (block.Empty()) return false;

  for (int row = 0; row < block.height; ++row) {
    const int dy = block.y + row;
    Pixel* d = &dest.image.At(dest.area.x + block.x, dest.area.y + dy);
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
  const long left = std::max<long>(std::min(ax, bx) - reach, bounds.x);
  const long top = std::max<long>(std::min(ay, by) - reach, bounds.y);
  const long right = std::min<long>(std::max(ax, bx) + reach, 0L + bounds.x + bounds.width - 1);
  const long bottom = std::min<long>(std::max(ay, by) + reach, 0L + bounds.y + bounds.height - 1);
  for (long py = top; py <= bottom; ++py) {
    for (long px = left; px <= right; ++px) {
      double t = len2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / len2 : 0.0;
      t = std::clamp(t, 0.0, 1.0);
      const double ex = px - (ax + t * vx), ey = py - (ay + t * vy);
      if (ex * ex + ey * ey < r * r) plot(px, py);
    }
  }
}

void DrawLine(Surface& surface, const DrawState& state, double x1, double y1, double x2, double y2,
              Colour colour) {
  const double ox = surface.area.x, oy = surface.area.y;
  DrawLinePixels(surface.image, surface.area, ox + x1 * state.scaleX, oy + y1 * state.scaleY,
                 ox + x2 * state.scaleX, oy + y2 * state.scaleY, state.penWidth, ToPixel(colour));
}

}  // namespace kv::platform
