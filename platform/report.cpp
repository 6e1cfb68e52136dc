#include "platform/report.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/raster.h"
#include "platform/text.h"
#include "platform/window_state.h"

namespace kv::platform {

namespace {

constexpr int kWidth = 440;
constexpr int kMinHeight = 150;
constexpr int kMargin = 16;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kButtonBelow = 12;  // from the button's lower edge to the window's
constexpr Colour kFace = 0xC8D0D4;
constexpr Pixel kLight = 0xFFFFFF;
constexpr Pixel kShadow = 0x808080;
constexpr Pixel kDark = 0x000000;

std::size_t NextChar(std::string_view text, std::size_t at) {
  ++at;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Splits text into lines no wider than width: at a space where it can, after a "/" in a long
// path, and anywhere in a word that fits on no line. Empty where no font could be had.
std::optional<std::vector<std::string>> Wrap(const DrawState& state, std::string_view text,
                                             int width) {
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t newline = std::min(text.find('\n'), text.size());
    std::string_view rest = text.substr(0, newline);
    do {
      std::size_t end = 0, lastBreak = 0;
      while (end < rest.size()) {
        const std::size_t next = NextChar(rest, end);
        const std::optional<Rect> size = MeasureText(state, rest.substr(0, next));
        if (!size) return std::nullopt;
        if (size->width > width && end > 0) break;
        if (rest[end] == ' ' || rest[end] == '/') lastBreak = next;
        end = next;
      }
      const std::size_t cut = end < rest.size() && lastBreak > 0 ? lastBreak : end;
      lines.emplace_back(TrimSpaces(rest.substr(0, cut)));
      rest = TrimSpaces(rest.substr(cut));
    } while (!rest.empty());
    if (newline == text.size()) return lines;
    text.remove_prefix(newline + 1);
  }
}

void FillRect(Image& image, const Rect& rect, Pixel pixel) {
  const Rect r = Intersect(rect, image.Bounds());
  for (int y = r.y; y < r.y + r.height; ++y) std::fill_n(&image.At(r.x, y), r.width, pixel);
}

// A raised edge: light above and to the left, shadow and a dark line below and to the right.
void DrawRaisedEdge(Image& image, const Rect& r) {
  FillRect(image, Rect{r.x, r.y, r.width, 1}, kLight);
  FillRect(image, Rect{r.x, r.y, 1, r.height}, kLight);
  FillRect(image, Rect{r.x, r.y + r.height - 1, r.width, 1}, kDark);
  FillRect(image, Rect{r.x + r.width - 1, r.y, 1, r.height}, kDark);
  FillRect(image, Rect{r.x + 1, r.y + r.height - 2, r.width - 2, 1}, kShadow);
  FillRect(image, Rect{r.x + r.width - 2, r.y + 1, 1, r.height - 2}, kShadow);
}

bool Dismisses(const SDL_Event& e, Uint32 id, const Rect& button, bool& pressed) {
  switch (e.type) {
    case SDL_QUIT:
      return true;
    case SDL_WINDOWEVENT:
      return e.window.windowID == id && e.window.event == SDL_WINDOWEVENT_CLOSE;
    case SDL_KEYDOWN:
      if (e.key.windowID != id) return false;
      return e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER ||
             e.key.keysym.sym == SDLK_ESCAPE;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT)
        pressed = button.Contains(e.button.x, e.button.y);
      return false;
    case SDL_MOUSEBUTTONUP:
      if (e.button.windowID != id || e.button.button != SDL_BUTTON_LEFT) return false;
      // A click is a press and a release both on the button.
      if (pressed && button.Contains(e.button.x, e.button.y)) return true;
      pressed = false;
      return false;
    default:
      return false;
  }
}

}  // namespace

bool ShowReportWindow(const char* title, std::string_view text) {
  if (!DisplayOpen()) return false;
  DrawState state;
  state.fontName = "Arial";
  state.fontSize = 9;
  const std::optional<Rect> lineBox = MeasureText(state, "Ag");
  const std::optional<std::vector<std::string>> lines = Wrap(state, text, kWidth - 2 * kMargin);
  if (!lineBox || !lines) return false;
  const int lineHeight = lineBox->height;

  const int textBottom = kMargin + static_cast<int>(lines->size()) * lineHeight;
  const int height = std::max(kMinHeight, textBottom + 8 + kButtonHeight + kButtonBelow);
  const Rect button{(kWidth - kButtonWidth) / 2, height - kButtonBelow - kButtonHeight,
                    kButtonWidth, kButtonHeight};

  Surface canvas = MakeSurface(kWidth, height, kFace);
  for (std::size_t i = 0; i < lines->size(); ++i) {
    state.currentX = kMargin;
    state.currentY = kMargin + static_cast<int>(i) * lineHeight;
    Print(canvas, state, (*lines)[i]);
  }
  DrawRaisedEdge(canvas.image, button);
  if (const std::optional<Rect> ok = MeasureText(state, "OK")) {
    state.currentX = button.x + (button.width - ok->width) / 2;
    state.currentY = button.y + (button.height - ok->height) / 2;
    Print(canvas, state, "OK");
  }

  const WindowPtr window(SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          kWidth, height, SDL_WINDOW_HIDDEN));
  if (!window) {
    SDL_ClearError();
    return false;
  }
  X11NameWindow(window.get(), title);
  const Uint32 id = SDL_GetWindowID(window.get());
  // Drawn as soon as it is mapped, which showing it waits for. A window that cannot be drawn in
  // (a display whose driver gives it no surface) would wait for an OK that nobody can see: the
  // line on stderr is then all the report there is.
  SDL_ShowWindow(window.get());
  SDL_RaiseWindow(window.get());
  if (!CopyToWindow(window.get(), canvas.image)) {
    SDL_ClearError();
    return false;
  }

  bool pressed = false;
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
      if (Dismisses(e, id, button, pressed)) return true;
      if (e.type == SDL_WINDOWEVENT && e.window.windowID == id &&
          e.window.event == SDL_WINDOWEVENT_EXPOSED && !CopyToWindow(window.get(), canvas.image)) {
        SDL_ClearError();
        return false;
      }
    }
    SDL_Delay(10);
  }
}

}  // namespace kv::platform
