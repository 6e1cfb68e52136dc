#include "platform/raster.h"

#include <algorithm>
#include <cmath>

namespace kv::platform {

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
  surface.area = Area{border, border, std::max(width - 2 * border, 0),
                      std::max(height - 2 * border, 0)};
  return surface;
}

void SetPicture(Surface& surface, Image&& picture) {
  if (surface.growsToPicture) {
    surface.image = picture;
    surface.area = Area{0, 0, picture.width, picture.height};
  }
  surface.picture = std::move(picture);
}

void Clear(Surface& surface) {
  const Area& a = surface.area;
  const Pixel base = ToPixel(surface.backColour);
  const int pw = std::min(surface.picture.width, a.width);
  const int ph = std::min(surface.picture.height, a.height);
  for (int y = 0; y < a.height; ++y) {
    Pixel* row = &surface.image.At(a.x, a.y + y);
    int x = 0;
    if (y < ph) {
      std::copy_n(&surface.picture.pixels[static_cast<std::size_t>(y) * surface.picture.width], pw,
                  row);
      x = pw;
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
  // Clip to the destination's drawing area, then to what the source holds.
  int left = std::max({0, -x, -srcX});
  int top = std::max({0, -y, -srcY});
  int right = std::min({width, dest.area.width - x, src.area.width - srcX});
  int bottom = std::min({height, dest.area.height - y, src.area.height - srcY});
  if (right <= left || bottom <= top) return false;

  const int count = right - left;
  for (int row = top; row < bottom; ++row) {
    Pixel* d = &dest.image.At(dest.area.x + x + left, dest.area.y + y + row);
    const Pixel* s = &src.image.At(src.area.x + srcX + left, src.area.y + srcY + row);
    switch (op) {
      case RasterOp::SrcCopy:
        std::copy_n(s, count, d);
        break;
      case RasterOp::SrcAnd:
        Transfer(d, s, count, [](Pixel a, Pixel b) { return a & b; });
        break;
      case RasterOp::SrcInvert:
        Transfer(d, s, count, [](Pixel a, Pixel b) { return a ^ b; });
        break;
    }
  }
  return true;
}

void DrawLinePixels(Image& image, double x1, double y1, double x2, double y2, int width,
                    Pixel pixel) {
  // End points snap to whole pixels, as a classic pen does; a thick pen is a disc swept along the
  // line, which gives the round ends.
  const long ax = std::lround(x1), ay = std::lround(y1);
  const long bx = std::lround(x2), by = std::lround(y2);
  auto plot = [&](long px, long py) {
    if (px >= 0 && py >= 0 && px < image.width && py < image.height) image.At(px, py) = pixel;
  };
  if (width <= 1) {
    long dx = std::labs(bx - ax), dy = -std::labs(by - ay);
    long sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    long err = dx + dy, px = ax, py = ay;
    for (;;) {
      plot(px, py);
      if (px == bx && py == by) break;
      long e2 = 2 * err;
      if (e2 >= dy) { err += dy; px += sx; }
      if (e2 <= dx) { err += dx; py += sy; }
    }
    return;
  }
  const double r = width / 2.0;
  const double vx = static_cast<double>(bx - ax), vy = static_cast<double>(by - ay);
  const double len2 = vx * vx + vy * vy;
  const long reach = static_cast<long>(std::ceil(r));
  for (long py = std::min(ay, by) - reach; py <= std::max(ay, by) + reach; ++py) {
    for (long px = std::min(ax, bx) - reach; px <= std::max(ax, bx) + reach; ++px) {
      double t = len2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / len2 : 0.0;
      t = std::clamp(t, 0.0, 1.0);
      const double ex = px - (ax + t * vx), ey = py - (ay + t * vy);
      if (ex * ex + ey * ey < r * r) plot(px, py);
    }
  }
}

void DrawLine(Surface& surface, double x1, double y1, double x2, double y2, Colour colour) {
  const double ox = surface.area.x, oy = surface.area.y;
  DrawLinePixels(surface.image, ox + x1 * surface.scaleX, oy + y1 * surface.scaleY,
                 ox + x2 * surface.scaleX, oy + y2 * surface.scaleY, surface.penWidth,
                 ToPixel(colour));
}

}  // namespace kv::platform
