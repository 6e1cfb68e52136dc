// Presenting: the game's frames copied into the window's surface (X11's or Wayland's shared
// memory, or SDL's own), scaled by a whole factor or smoothly, with a panel laid over them on the
// screen only.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "language/language.h"
#include "platform/buffers.h"
#include "platform/fit.h"
#include "platform/system.h"
#include "platform/video.h"
#include "platform/window_state.h"

namespace kv::platform {

namespace {

// Copies block of image so that its corner lands at (x, y) of the surface, in the surface's
// pixel format.
void CopyBlock(SDL_Surface* surface, const Image& image, const Rect& block, int x, int y) {
  // In surface coordinates: where the block lands, cut to what the image holds and to the surface.
  Rect dest = Intersect(Rect{x, y, block.width, block.height},
                        Rect{x - block.x, y - block.y, image.width, image.height});
  dest = Intersect(dest, Rect{0, 0, surface->w, surface->h});
  if (dest.Empty()) return;
  const auto* src =
      reinterpret_cast<const Uint8*>(&image.At(dest.x - x + block.x, dest.y - y + block.y));
  const int srcPitch = image.width * 4;
  auto* dst = static_cast<Uint8*>(surface->pixels) +
              static_cast<std::ptrdiff_t>(dest.y) * surface->pitch +
              static_cast<std::ptrdiff_t>(dest.x) * surface->format->BytesPerPixel;
  if (surface->format->format == SDL_PIXELFORMAT_XRGB8888) {
    for (int row = 0; row < dest.height; ++row) {
      std::memcpy(dst + static_cast<std::ptrdiff_t>(row) * surface->pitch,
                  src + static_cast<std::ptrdiff_t>(row) * srcPitch,
                  static_cast<std::size_t>(dest.width) * 4);
    }
  } else {
    SDL_ConvertPixels(dest.width, dest.height, SDL_PIXELFORMAT_XRGB8888, src, srcPitch,
                      surface->format->format, dst, surface->pitch);
  }
}

// The frame's place in the window at a whole factor (FitFrame's): every pixel k x k, the whole
// centred. A window of the frame's size, or k times it, is filled; a larger one (full screen)
// has black around it.
struct Placement {
  int k = 1;
  int x = 0;
  int y = 0;
};

// Copies block of image to (x, y) of the frame, scaled as placed: nearest neighbour, each pixel
// k x k. Answers the surface rectangle it covered.
Rect CopyScaled(SDL_Surface* surface, const Image& image, const Rect& block, int x, int y,
                const Placement& p) {
  if (p.k == 1) {
    CopyBlock(surface, image, block, p.x + x, p.y + y);
    return Rect{p.x + x, p.y + y, block.width, block.height};
  }
  const Rect b = Intersect(block, image.Bounds());
  if (b.Empty()) return Rect{};
  static Image row;  // one scaled row, its room kept between frames
  row.width = b.width * p.k;
  row.height = 1;
  row.pixels.resize(static_cast<std::size_t>(row.width));
  const int left = p.x + (x + b.x - block.x) * p.k;
  for (int sy = 0; sy < b.height; ++sy) {
    const Pixel* src = &image.At(b.x, b.y + sy);
    for (int sx = 0; sx < b.width; ++sx) std::fill_n(&row.At(sx * p.k, 0), p.k, src[sx]);
    const int top = p.y + (y + b.y - block.y + sy) * p.k;
    for (int r = 0; r < p.k; ++r) CopyBlock(surface, row, row.Bounds(), left, top + r);
  }
  return Rect{left, p.y + (y + b.y - block.y) * p.k, b.width * p.k, b.height * p.k};
}

}  // namespace

bool CopyToWindow(SDL_Window* target, const Image& image) {
  // SDL answers its cached surface while it is valid and makes a new one after a size change.
  SDL_Surface* surface = SDL_GetWindowSurface(target);
  if (surface == nullptr) return false;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return true;
  CopyBlock(surface, image, image.Bounds(), 0, 0);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (SDL_UpdateWindowSurface(target) != 0) SDL_ClearError();
  return true;
}

namespace {

// With a panel up, or a picture scaled smoothly, the frame is first laid together here as the
// screen shows it (client, content, panel) and then scaled from here: a smooth pixel blends
// neighbours that may come from all three.
struct Composed {
  Image image;
  bool valid = false;  // it holds the last frame; false once a frame went to the screen without it
  Smooth smooth;       // the tables of the last smooth fit
};
Composed composed;

void Compose(const Image& client, const Image& content, const Rect& at, const Rect& area) {
  Image& out = composed.image;
  const Rect a = Intersect(area, out.Bounds());
  for (int y = a.y; y < a.y + a.height; ++y) {
    std::copy_n(&client.At(a.x, y), a.width, &out.At(a.x, y));
  }
  const Rect c = Intersect(a, Intersect(at, Rect{at.x, at.y, content.width, content.height}));
  for (int y = c.y; y < c.y + c.height; ++y) {
    std::copy_n(&content.At(c.x - at.x, y - at.y), c.width, &out.At(c.x, y));
  }
  if (shown.panel == nullptr) return;
  const Rect p = Intersect(a, Intersect(shown.panelAt, out.Bounds()));
  for (int y = p.y; y < p.y + p.height; ++y) {
    std::copy_n(&shown.panel->At(p.x - shown.panelAt.x, y - shown.panelAt.y), p.width,
                &out.At(p.x, y));
  }
}

// Puts area (client pixels) of the composed frame on the surface as fitted. Answers the surface
// rectangle it covered.
Rect PutComposed(SDL_Surface* surface, const Rect& area, const Fit& fit) {
  const Image& image = composed.image;
  if (fit.whole > 0) {
    return CopyScaled(surface, image, area, area.x, area.y, Placement{fit.whole, fit.x, fit.y});
  }
  const Rect reach =
      Intersect(Reach(fit, image.width, image.height, area), Rect{0, 0, surface->w, surface->h});
  if (reach.Empty()) return Rect{};
  static Image row;  // one blended row, its room kept between frames
  row.width = reach.width;
  row.height = 1;
  row.pixels.resize(static_cast<std::size_t>(row.width));
  for (int y = reach.y; y < reach.y + reach.height; ++y) {
    SmoothRow(composed.smooth, image, y - fit.y, reach.x - fit.x, reach.width, row.pixels.data());
    CopyBlock(surface, row, row.Bounds(), reach.x, y);
  }
  return reach;
}

}  // namespace

void ShowFrame(const Image& client, const Image& content, const Rect& at,
               const std::vector<Rect>& changedNow, const Picture& newBackground) {
  if (!shown.window) return;
  bool fresh = false;
  SDL_Surface* own = X11FrameSurface(shown.window.get(), &fresh);
  // On Wayland the frame goes into a buffer of the game's own that the compositor has released,
  // with the changes of the frames that found none; where it holds them all, this one waits too,
  // and the tick goes on.
  const bool wayland = own == nullptr && WaylandFrames();
  std::vector<Rect> kept;  // on Wayland, with the changes of the frames that found none
  if (wayland) {
    if (!shown.frameOwed && shown.surfaceFilled != nullptr && changedNow.empty() &&
        shown.panelDirty.Empty()) {
      return;
    }
    bool busy = false;
    own = WaylandFrameSurface(shown.window.get(), changedNow, &fresh, &busy, &kept);
    shown.shownClient = &client;
    shown.shownContent = &content;
    shown.shownAt = at;
    if (own == nullptr) {
      if (busy) {
        shown.frameOwed = true;
      } else {
        // Not shown: the first frame once it is (or its expose) is drawn whole.
        shown.surfaceFilled = nullptr;
        shown.frameOwed = false;
      }
      return;
    }
  }
  const std::vector<Rect>& changed = wayland ? kept : changedNow;
  SDL_Surface* surface = own != nullptr ? own : SDL_GetWindowSurface(shown.window.get());
  if (surface == nullptr) {
    // SDL 2.26 gives no reason where its driver has no surface of the kind it was told to use.
    const std::string why = SDL_GetError();
    const char* driver = SDL_GetCurrentVideoDriver();
    Fatal(why.empty() ? language::Format(
                            language::CommandText(
                                "Cannot draw in the window: the %s driver gives it no surface"),
                            driver != nullptr ? driver : "video")
                      : language::Format(language::CommandText("Cannot draw in the window: %s"),
                                         why.c_str()));
  }
  const bool whole =
      fresh || (wayland ? shown.surfaceFilled == nullptr : surface != shown.surfaceFilled);
  const Rect panelDirty = shown.panelDirty;
  if (!whole && changed.empty() && panelDirty.Empty()) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;

  const Fit fit = FitFrame(surface->w, surface->h, client.width, client.height, shown.wholeOnly);
  Rect sent;
  // Where the server put a new background's plain parts, the changed ones go one by one around
  // them: a block around them all would cover those parts with what the surface held there.
  std::vector<Rect> blocks;
  std::vector<Rect> drawn;  // for the compositor's damage, on Wayland
  const bool aroundPlain = !shown.plainOwed.empty();
  shown.directFactor = 0;
  if (fit.whole > 0 && shown.panel == nullptr && panelDirty.Empty()) {
    // The chain ends here: the back buffer's pixels go straight into the window's own surface,
    // where they changed, and the display is sent one block around them: one drawing request a
    // frame, however many places changed.
    const Placement place{fit.whole, fit.x, fit.y};
    composed.valid = false;
    shown.directFactor = place.k;
    shown.directX = place.x;
    shown.directY = place.y;
    if (whole) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      CopyScaled(surface, client, client.Bounds(), 0, 0, place);
      CopyScaled(surface, content, Rect{0, 0, at.width, at.height}, at.x, at.y, place);
    } else {
      for (const Rect& rect : changed) {
        const Rect r = Intersect(rect, Rect{0, 0, at.width, at.height});
        if (r.Empty()) continue;
        const Rect covered = CopyScaled(surface, content, r, at.x + r.x, at.y + r.y, place);
        if (wayland) AddRect(drawn, covered);
        if (aroundPlain) {
          blocks.push_back(covered);
        } else {
          sent = Union(sent, covered);
        }
      }
    }
  } else {
    // Laid together first, then only the parts that changed put on the surface.
    if (composed.image.width != client.width || composed.image.height != client.height) {
      composed.image = MakeImage(client.width, client.height, 0);
      composed.valid = false;
    }
    if (fit.whole == 0 &&
        (composed.smooth.fit.width != fit.width || composed.smooth.fit.height != fit.height ||
         composed.smooth.frameWidth != client.width)) {
      PrepareSmooth(composed.smooth, fit, client.width, client.height);
    }
    composed.smooth.fit = fit;
    std::vector<Rect> areas;
    if (whole || !composed.valid) {
      areas.push_back(client.Bounds());
    } else {
      for (const Rect& rect : changed) {
        const Rect r = Intersect(rect, Rect{0, 0, at.width, at.height});
        if (!r.Empty()) areas.push_back(Rect{at.x + r.x, at.y + r.y, r.width, r.height});
      }
      if (!panelDirty.Empty()) areas.push_back(panelDirty);
    }
    for (const Rect& area : areas) Compose(client, content, at, area);
    composed.valid = true;
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    for (const Rect& area : areas) {
      const Rect covered = PutComposed(surface, area, fit);
      sent = Union(sent, covered);
      if (wayland) AddRect(drawn, covered);
    }
  }
  sent = Intersect(sent, Rect{0, 0, surface->w, surface->h});
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  const SDL_Rect block{sent.x, sent.y, sent.width, sent.height};
  const Rect all{0, 0, surface->w, surface->h};
  if (wayland) {
    for (Rect& r : drawn) r = Intersect(r, all);
    WaylandSendFrame(whole ? std::vector<Rect>{all} : drawn);
  } else if (own != nullptr && aroundPlain && !whole) {
    for (const Rect& b : blocks) X11SendFrame(Intersect(b, all));
  } else if (own != nullptr) {
    X11SendFrame(whole ? all : sent);
  }
  const int status = own != nullptr ? 0
                     : whole        ? SDL_UpdateWindowSurface(shown.window.get())
                     : sent.Empty() ? 0
                                    : SDL_UpdateWindowSurfaceRects(shown.window.get(), &block, 1);
  if (status != 0) {
    SDL_ClearError();
    return;
  }
  shown.surfaceFilled = surface;
  shown.x11Frames = own != nullptr && !wayland;
  shown.frameOwed = false;
  shown.frameShown = true;
  shown.shownClient = &client;
  shown.shownContent = &content;
  shown.shownAt = at;
  shown.panelDirty = Rect{};
  // Plain parts that did not stay as the server put them (a new surface, filled whole from the
  // content) go out again once the content holds them.
  shown.plainToResend = aroundPlain && (whole || shown.directFactor == 0);
  // A new background: the server is handed a copy once the frame has gone, so that the next frames
  // with it leave its plain parts to the server.
  if (newBackground && shown.x11Frames && fit.whole == 1 && !X11HoldsPicture(newBackground)) {
    X11HoldPicture(newBackground, Rect{0, 0, at.width, at.height});
  }
}

bool ShowBackdrop(const Rect& at, const Backdrop& backdrop) {
  shown.plainOwed.clear();
  if (!shown.window || !shown.x11Frames || shown.surfaceFilled == nullptr ||
      shown.directFactor != 1 || shown.panel != nullptr || !shown.panelDirty.Empty() ||
      !X11HoldsPicture(backdrop.picture)) {
    return false;
  }
  bool fresh = false;
  if (X11FrameSurface(shown.window.get(), &fresh) != shown.surfaceFilled || fresh) {
    shown.surfaceFilled = nullptr;  // the frame that follows fills the new surface whole
    return false;
  }
  for (const Rect& rect : backdrop.plain) {
    const Rect r = Intersect(rect, Rect{0, 0, at.width, at.height});
    if (r.Empty()) continue;
    X11SendPicture(backdrop.picture, r, shown.directX + at.x + r.x, shown.directY + at.y + r.y);
    shown.plainOwed.push_back(r);
  }
  FlushX11();
  return true;
}

void CatchUpFrame(const Image& content, const Rect& at) {
  if (shown.plainToResend) {
    const std::vector<Rect> again = std::exchange(shown.plainOwed, {});
    shown.plainToResend = false;
    if (shown.shownClient != nullptr) ShowFrame(*shown.shownClient, content, at, again);
    return;
  }
  // The server reads only the frame's other parts from the surface: these are free to write.
  if (shown.surfaceFilled != nullptr && shown.x11Frames) {
    for (const Rect& r : shown.plainOwed) {
      CopyBlock(shown.surfaceFilled, content, r, shown.directX + at.x + r.x,
                shown.directY + at.y + r.y);
    }
  }
  shown.plainOwed.clear();
}

void ShowPanel(const Image* panel, const Rect& at) {
  if (panel == nullptr && shown.panel == nullptr) return;
  // Where the old panel was and where the new one goes are laid together again.
  if (shown.panel != nullptr) shown.panelDirty = Union(shown.panelDirty, shown.panelAt);
  shown.panel = panel;
  shown.panelAt = at;
  if (panel != nullptr) shown.panelDirty = Union(shown.panelDirty, at);
  if (shown.shownClient != nullptr) {
    ShowFrame(*shown.shownClient, *shown.shownContent, shown.shownAt, {});
  }
}

void RefillWindow() {
  shown.surfaceFilled = nullptr;
  if (shown.shownClient != nullptr) {
    ShowFrame(*shown.shownClient, *shown.shownContent, shown.shownAt, {});
  }
}

void PresentOwedFrame() {
  if (shown.frameOwed && shown.shownClient != nullptr) {
    ShowFrame(*shown.shownClient, *shown.shownContent, shown.shownAt, {});
  }
}

void RepaintWindow() {
  if (WaylandFrames()) {
    // The compositor keeps the last buffer it was given; a frame that came before the window was
    // shown goes now.
    if (shown.surfaceFilled == nullptr) RefillWindow();
    return;
  }
  if (!shown.frameShown) return;
  if (shown.x11Frames && shown.surfaceFilled != nullptr) {
    X11SendFrame(Rect{0, 0, shown.surfaceFilled->w, shown.surfaceFilled->h});
  } else if (SDL_UpdateWindowSurface(shown.window.get()) != 0) {
    SDL_ClearError();
  }
}

}  // namespace kv::platform
