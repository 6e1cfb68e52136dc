#include "platform/text.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/handles.h"

namespace kv::platform {

namespace {

// Fonts, their files and rendered texts are kept for the whole run: the game prints the same
// few strings every tick, and none of this is cheap to redo.

struct FontMatch {
  std::string file;
  int index = 0;
  bool bold = false;  // the face itself is bold; no synthetic emboldening needed
};

FontMatch FallbackFont(int weight) {
  const char* file = weight >= 600
                         ? "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"
                         : "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
  if (access(file, R_OK) == 0) return FontMatch{file, 0, weight >= 600};
  return FontMatch{};
}

FontMatch QueryFontconfig(const std::string& family, int weight) {
  static const bool ready = FcInit() == FcTrue;
  if (!ready) return FallbackFont(weight);
  const FcPatternPtr pattern(FcPatternCreate());
  if (!pattern) return FallbackFont(weight);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return FallbackFont(weight);

  FontMatch found;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) == FcResultMatch && file) {
    found.file = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch) found.index = index;
    int faceWeight = FC_WEIGHT_REGULAR;
    double faceWeightD = 0;
    if (FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &faceWeight) != FcResultMatch) {
      faceWeight = FcPatternGetDouble(match.get(), FC_WEIGHT, 0, &faceWeightD) == FcResultMatch
                       ? static_cast<int>(faceWeightD)
                       : FC_WEIGHT_REGULAR;
    }
    found.bold = faceWeight >= FC_WEIGHT_DEMIBOLD;
  }
  return found.file.empty() ? FallbackFont(weight) : found;
}

const FontMatch& MatchFont(const std::string& family, int weight) {
  // Kept for the program's life.
  static auto& cache = *new std::map<std::pair<std::string, int>, FontMatch>;
  auto key = std::make_pair(family, weight);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(std::move(key), QueryFontconfig(family, weight)).first;
  return it->second;
}

// Opens (once) the font at a size in quarter points. FreeType scales by points * dpi / 72, so a
// quarter of the resolution with four times the points gives the same pixels at 96 DPI while
// allowing sizes such as 8.25.
TTF_Font* OpenFont(const FontMatch& match, int quarterPoints, bool syntheticBold) {
  static const bool ready = TTF_WasInit() > 0 || TTF_Init() == 0;
  if (!ready || match.file.empty()) return nullptr;
  using Key = std::tuple<std::string, int, int, bool>;
  // Kept for the program's life: the fonts stay open until the process ends, and stay reachable
  // for leak checks.
  static auto& fonts = *new std::map<Key, FontPtr>;
  Key key{match.file, match.index, quarterPoints, syntheticBold};
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second.get();
  FontPtr font(
      quarterPoints % 4 == 0
          ? TTF_OpenFontIndexDPI(match.file.c_str(), quarterPoints / 4, match.index, 96, 96)
          : TTF_OpenFontIndexDPI(match.file.c_str(), quarterPoints, match.index, 24, 24));
  if (font && syntheticBold) TTF_SetFontStyle(font.get(), TTF_STYLE_BOLD);
  // A font that fails to open is not retried every tick.
  return fonts.emplace(std::move(key), std::move(font)).first->second.get();
}

// A rendered text, kept as its coverage only: the colour is applied while blending.
struct Rendered {
  TTF_Font* font = nullptr;
  std::string text;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> alpha;
  std::uint64_t lastUse = 0;
};

const Rendered* Render(TTF_Font* font, std::string_view text) {
  // The last few texts, kept for the program's life.
  static std::vector<Rendered> cache;
  static std::uint64_t clock = 0;
  constexpr std::size_t kCacheSize = 16;
  ++clock;
  for (Rendered& r : cache) {
    if (r.font == font && r.text == text) {
      r.lastUse = clock;
      return &r;
    }
  }

  const std::string terminated(text);
  SurfacePtr surface(
      TTF_RenderUTF8_Blended(font, terminated.c_str(), SDL_Color{255, 255, 255, 255}));
  if (!surface) return nullptr;
  if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
    surface.reset(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!surface) return nullptr;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface.get()) != 0) return nullptr;

  Rendered r;
  r.font = font;
  r.text = terminated;
  r.width = surface->w;
  r.height = surface->h;
  r.alpha.resize(static_cast<std::size_t>(r.width) * r.height);
  const auto* base = static_cast<const unsigned char*>(surface->pixels);
  for (int y = 0; y < r.height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(base + static_cast<std::size_t>(y) * surface->pitch);
    std::uint8_t* out = r.alpha.data() + static_cast<std::size_t>(y) * r.width;
    for (int x = 0; x < r.width; ++x) out[x] = static_cast<std::uint8_t>(row[x] >> 24);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface.get());

  r.lastUse = clock;
  if (cache.size() < kCacheSize) {
    cache.push_back(std::move(r));
    return &cache.back();
  }
  auto oldest =
      std::min_element(cache.begin(), cache.end(),
                       [](const Rendered& a, const Rendered& b) { return a.lastUse < b.lastUse; });
  *oldest = std::move(r);
  return &*oldest;
}

// out = src * a + dst * (1 - a) per channel, rounded; the X byte stays zero.
void BlendOnto(Image& image, const Rect& area, int left, int top, const Rendered& glyphs,
               Pixel colour) {
  const Rect box =
      Intersect(Rect{left, top, glyphs.width, glyphs.height}, Intersect(area, image.Bounds()));
  if (box.Empty()) return;
  const int x0 = box.x, y0 = box.y, x1 = box.x + box.width, y1 = box.y + box.height;

  const std::uint32_t sr = (colour >> 16) & 0xFF, sg = (colour >> 8) & 0xFF, sb = colour & 0xFF;
  const auto mix = [](std::uint32_t s, std::uint32_t d, std::uint32_t a) {
    const std::uint32_t v = s * a + d * (255 - a) + 128;
    return (v + (v >> 8)) >> 8;  // exact rounding of the division by 255
  };
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* alpha =
        glyphs.alpha.data() + static_cast<std::size_t>(y - top) * glyphs.width;
    Pixel* row = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t a = alpha[x - left];
      if (a == 0) continue;
      if (a == 255) {
        row[x] = colour;
        continue;
      }
      const Pixel d = row[x];
      row[x] = (mix(sr, (d >> 16) & 0xFF, a) << 16) | (mix(sg, (d >> 8) & 0xFF, a) << 8) |
               mix(sb, d & 0xFF, a);
    }
  }
}

// The font the state names, opened; null where none could be had.
TTF_Font* FontFor(const DrawState& state) {
  const double size = state.fontSize;
  if (!(size > 0.0 && size <= 1000.0)) return nullptr;
  const int quarterPoints = std::max(1, static_cast<int>(std::lround(size * 4.0)));
  // The game asks for the same font tick after tick: the last answer is kept at hand.
  static struct {
    std::string name;
    int weight = -1, quarterPoints = 0;
    TTF_Font* font = nullptr;
  } last;
  if (last.weight == state.fontWeight && last.quarterPoints == quarterPoints &&
      last.name == state.fontName) {
    return last.font;
  }
  const FontMatch& match =
      MatchFont(state.fontName.empty() ? kDefaultFont : state.fontName, state.fontWeight);
  last.font = OpenFont(match, quarterPoints, state.fontWeight >= 600 && !match.bold);
  last.name = state.fontName;
  last.weight = state.fontWeight;
  last.quarterPoints = quarterPoints;
  return last.font;
}

// Where the rendered text lands in the drawing area, from the state's current position.
std::optional<Rect> Placed(const DrawState& state, const Rendered& glyphs) {
  const double px = state.currentX * state.scaleX;
  const double py = state.currentY * state.scaleY;
  constexpr double kFar = 1e9;  // beyond any image: nothing to draw, and no integer overflow
  if (!(std::abs(px) < kFar && std::abs(py) < kFar)) return std::nullopt;
  return Rect{static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)), glyphs.width,
              glyphs.height};
}

}  // namespace

bool Print(Surface& surface, DrawState& state, std::string_view text) {
  return Print(surface, state, text, Rect{0, 0, surface.area.width, surface.area.height});
}

bool Print(Surface& surface, DrawState& state, std::string_view text, const Rect& clip) {
  TTF_Font* font = FontFor(state);
  if (!font) return false;
  if (text.empty()) return true;
  const Rendered* glyphs = Render(font, text);
  if (!glyphs || glyphs->width <= 0 || glyphs->height <= 0) return true;

  if (const std::optional<Rect> at = Placed(state, *glyphs)) {
    const Rect inArea = Intersect(clip, Rect{0, 0, surface.area.width, surface.area.height});
    BlendOnto(
        surface.image,
        Rect{surface.area.x + inArea.x, surface.area.y + inArea.y, inArea.width, inArea.height},
        surface.area.x + at->x, surface.area.y + at->y, *glyphs,
        ToPixel(state.foreColour) & 0x00FFFFFFu);
  }
  if (state.scaleX != 0.0) state.currentX += glyphs->width / state.scaleX;
  return true;
}

Rect PrintBox(const DrawState& state, std::string_view text) {
  TTF_Font* font = FontFor(state);
  const Rendered* glyphs = font && !text.empty() ? Render(font, text) : nullptr;
  if (!glyphs) return Rect{};
  return Placed(state, *glyphs).value_or(Rect{});
}

std::optional<Rect> MeasureText(const DrawState& state, std::string_view text) {
  TTF_Font* font = FontFor(state);
  if (!font) return std::nullopt;
  int width = 0, height = TTF_FontHeight(font);
  const std::string terminated(text);
  if (!text.empty() && TTF_SizeUTF8(font, terminated.c_str(), &width, &height) != 0) {
    SDL_ClearError();
    return std::nullopt;
  }
  return Rect{0, 0, width, height};
}

}  // namespace kv::platform
