#include "platform/fit.h"

#include <algorithm>
#include <cmath>

namespace kv::platform {

Fit FitFrame(int surfaceWidth, int surfaceHeight, int frameWidth, int frameHeight, bool wholeOnly) {
  Fit fit;
  if (frameWidth <= 0 || frameHeight <= 0) return fit;
  fit.whole = std::max(1, std::min(surfaceWidth / frameWidth, surfaceHeight / frameHeight));
  fit.width = frameWidth * fit.whole;
  fit.height = frameHeight * fit.whole;
  // The fraction that fills one side; the other, kept in shape, fits inside.
  const bool heightFirst = static_cast<long long>(surfaceWidth) * frameHeight >=
                           static_cast<long long>(surfaceHeight) * frameWidth;
  const int width =
      heightFirst
          ? static_cast<int>(static_cast<long long>(surfaceHeight) * frameWidth / frameHeight)
          : surfaceWidth;
  const int height =
      heightFirst
          ? surfaceHeight
          : static_cast<int>(static_cast<long long>(surfaceWidth) * frameHeight / frameWidth);
  if (!wholeOnly && width > fit.width && height > fit.height) {
    fit.width = width;
    fit.height = height;
    fit.whole = 0;
  }
  fit.x = std::max(0, (surfaceWidth - fit.width) / 2);
  fit.y = std::max(0, (surfaceHeight - fit.height) / 2);
  return fit;
}

int ScaleThatFits(int wanted, int frameWidth, int frameHeight, int areaWidth, int areaHeight) {
  int scale = std::max(1, wanted);
  while (scale > 1 && (frameWidth * scale > areaWidth || frameHeight * scale > areaHeight)) --scale;
  return scale;
}

Rect Reach(const Fit& fit, int frameWidth, int frameHeight, const Rect& rect) {
  const Rect r = Intersect(rect, Rect{0, 0, frameWidth, frameHeight});
  if (r.Empty() || fit.width <= 0 || fit.height <= 0) return Rect{};
  if (fit.whole > 0) {
    return Rect{fit.x + r.x * fit.whole, fit.y + r.y * fit.whole, r.width * fit.whole,
                r.height * fit.whole};
  }
  // A surface pixel blends the two frame pixels around its centre: one frame pixel more on
  // each side reaches every one that a changed pixel is part of.
  auto edge = [](int at, int frame, int fitted, bool up) {
    const double scaled = static_cast<double>(at) * fitted / frame;
    return std::clamp(static_cast<int>(up ? std::ceil(scaled) : std::floor(scaled)), 0, fitted);
  };
  const int left = edge(r.x - 1, frameWidth, fit.width, false);
  const int right = edge(r.x + r.width + 1, frameWidth, fit.width, true);
  const int top = edge(r.y - 1, frameHeight, fit.height, false);
  const int bottom = edge(r.y + r.height + 1, frameHeight, fit.height, true);
  return Rect{fit.x + left, fit.y + top, right - left, bottom - top};
}

namespace {

void Tables(int fitted, int frame, std::vector<int>& lo, std::vector<int>& hi,
            std::vector<int>& weight) {
  lo.resize(static_cast<std::size_t>(fitted));
  hi.resize(lo.size());
  weight.resize(lo.size());
  for (int d = 0; d < fitted; ++d) {
    // The centre of surface pixel d, in frame pixels.
    const double s = (d + 0.5) * frame / fitted - 0.5;
    const double base = std::floor(s);
    const int first = std::clamp(static_cast<int>(base), 0, frame - 1);
    lo[d] = first;
    hi[d] = std::min(first + 1, frame - 1);
    weight[d] = s < 0 ? 0 : static_cast<int>(std::lround((s - base) * 256));
  }
}

// a and b blended, b by w of 256, every channel at once: red and blue, then green.
Pixel Blend(Pixel a, Pixel b, int w) {
  const auto v = static_cast<std::uint32_t>(w), u = 256u - v;
  const std::uint32_t rb = (((a & 0xFF00FFu) * u + (b & 0xFF00FFu) * v) >> 8) & 0xFF00FFu;
  const std::uint32_t g = (((a & 0x00FF00u) * u + (b & 0x00FF00u) * v) >> 8) & 0x00FF00u;
  return rb | g;
}

// out[i] = a[i] and b[i] blended, b by w[i]; built for the wider vector units too where the
// processor has them, chosen when the program starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void BlendAll(const Pixel* a, const Pixel* b, const int* w, int count, Pixel* out) {
  for (int i = 0; i < count; ++i) out[i] = Blend(a[i], b[i], w[i]);
}

}  // namespace

void PrepareSmooth(Smooth& smooth, const Fit& fit, int frameWidth, int frameHeight) {
  smooth.fit = fit;
  smooth.frameWidth = frameWidth;
  smooth.frameHeight = frameHeight;
  Tables(fit.width, frameWidth, smooth.x0, smooth.x1, smooth.wx);
  Tables(fit.height, frameHeight, smooth.y0, smooth.y1, smooth.wy);
}

void SmoothRow(const Smooth& smooth, const Image& frame, int y, int from, int count, Pixel* out) {
  if (count <= 0) return;
  // The two frame rows blended once, across the columns this part reads; then across.
  const int first = smooth.x0[from];
  const int last = smooth.x1[from + count - 1];
  static std::vector<Pixel> row;  // its room kept between calls
  row.resize(static_cast<std::size_t>(last - first + 1));
  const Pixel* top = &frame.At(first, smooth.y0[y]);
  const Pixel* bottom = &frame.At(first, smooth.y1[y]);
  const int wy = smooth.wy[y];
  const std::size_t n = row.size();
  if (wy == 0 || top == bottom) {
    std::copy_n(top, n, row.data());
  } else {
    static std::vector<int> weight;
    weight.assign(n, wy);
    BlendAll(top, bottom, weight.data(), static_cast<int>(n), row.data());
  }
  const int* x0 = smooth.x0.data() + from;
  const int* x1 = smooth.x1.data() + from;
  const int* wx = smooth.wx.data() + from;
  const Pixel* blended = row.data() - first;
  // Gathered first, then blended in a loop the compiler can run several pixels at a time.
  static std::vector<Pixel> left, right;
  left.resize(static_cast<std::size_t>(count));
  right.resize(left.size());
  for (int i = 0; i < count; ++i) {
    left[i] = blended[x0[i]];
    right[i] = blended[x1[i]];
  }
  BlendAll(left.data(), right.data(), wx, count, out);
}

}  // namespace kv::platform
