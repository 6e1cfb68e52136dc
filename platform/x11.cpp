// What only X11 gives the window: the window manager's full screen, read through Xlib, a sleep on
// the X connection, frames sent through shared memory without a wait, and background pictures
// that the X server holds and puts on screen by itself. Used only where the window is on X11.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/held.h"
#include "platform/window_state.h"

namespace kv::platform {

namespace {

Display* x11Display = nullptr;  // the X connection, where the display's events arrive
::Window x11Window = 0;
// The window manager's full screen as last seen: only its changes count.
bool managerFullScreen = false;

// A property of a window, as the 32-bit items of the given type that it holds (at most max):
// none where it is not set, or is of another type.
std::vector<unsigned long> PropertyItems(::Window window, const char* name, Atom wanted, long max) {
  const Atom property = XInternAtom(x11Display, name, False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(x11Display, window, property, 0, max, False, wanted, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    // Xlib hands 32-bit items over as longs.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    if (type == wanted && format == 32) items.assign(values, values + count);
    XFree(data);
  }
  return items;
}

// Whether the window manager holds the window in full screen now (_NET_WM_STATE).
bool ManagerHoldsFullScreen() {
  if (x11Display == nullptr) return false;
  const Atom full = XInternAtom(x11Display, "_NET_WM_STATE_FULLSCREEN", False);
  const std::vector<unsigned long> atoms = PropertyItems(x11Window, "_NET_WM_STATE", XA_ATOM, 64);
  return std::find(atoms.begin(), atoms.end(), full) != atoms.end();
}

// The frame the X server reads from: an image in memory shared with it. SDL's own presenting
// waits for a round trip after every frame, a second wake-up on every tick that draws; this one
// sends and goes on, and writes the image again only once the server has said (its completion
// event) that it has read the last frame.
struct SharedImage {
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  GC gc = nullptr;
  SurfacePtr surface;        // the image's pixels, for the copies
  Visual* visual = nullptr;  // the window's, for the pictures handed to the server
  unsigned depth = 0;
  unsigned long lastSent = 0;  // the request that sent the last frame
  bool reading = false;        // the server may still be reading it
};
SharedImage shared;
int completionType = -1;  // the completion event's type, once MIT-SHM is known to work
bool sharedRefused = false;
bool requestFailed = false;

int NoteRequestFailure(Display*, XErrorEvent*) {
  requestFailed = true;
  return 0;
}

void DropSharedImage() {
  if (shared.image == nullptr) return;
  XShmDetach(x11Display, &shared.segment);
  XSync(x11Display, False);
  shared.surface.reset();
  shared.image->data = nullptr;
  XDestroyImage(shared.image);
  shmdt(shared.segment.shmaddr);
  shared.image = nullptr;
  shared.reading = false;
}

// A shared image of the window's size, in the X server's 32-bit true colour; false where the
// server cannot share memory with the game (a remote display) or keeps another pixel layout.
bool MakeSharedImage(int width, int height) {
  int major = 0, minor = 0;
  Bool pixmaps = False;
  XWindowAttributes window{};
  if (!XShmQueryVersion(x11Display, &major, &minor, &pixmaps) ||
      !XGetWindowAttributes(x11Display, x11Window, &window) ||
      window.visual->red_mask != 0xFF0000 || window.visual->green_mask != 0x00FF00 ||
      window.visual->blue_mask != 0x0000FF) {
    return false;
  }
  shared.image = XShmCreateImage(x11Display, window.visual, static_cast<unsigned>(window.depth),
                                 ZPixmap, nullptr, &shared.segment, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height));
  if (shared.image == nullptr) return false;
  if (shared.image->bits_per_pixel != 32) {
    XDestroyImage(shared.image);
    shared.image = nullptr;
    return false;
  }
  shared.segment.shmid =
      shmget(IPC_PRIVATE, static_cast<std::size_t>(shared.image->bytes_per_line) * height,
             IPC_CREAT | 0600);
  void* memory = shared.segment.shmid < 0 ? reinterpret_cast<void*>(-1)
                                          : shmat(shared.segment.shmid, nullptr, 0);
  if (shared.segment.shmid >= 0) shmctl(shared.segment.shmid, IPC_RMID, nullptr);
  if (memory == reinterpret_cast<void*>(-1)) {
    XDestroyImage(shared.image);
    shared.image = nullptr;
    return false;
  }
  shared.segment.shmaddr = shared.image->data = static_cast<char*>(memory);
  shared.segment.readOnly = True;
  requestFailed = false;
  XErrorHandler previous = XSetErrorHandler(NoteRequestFailure);
  XShmAttach(x11Display, &shared.segment);
  XSync(x11Display, False);
  XSetErrorHandler(previous);
  if (requestFailed) {
    shared.image->data = nullptr;
    XDestroyImage(shared.image);
    shmdt(memory);
    shared.image = nullptr;
    return false;
  }
  if (shared.gc == nullptr) {
    // A copy from a held picture would otherwise be answered with an event each time.
    XGCValues values{};
    values.graphics_exposures = False;
    shared.gc = XCreateGC(x11Display, x11Window, GCGraphicsExposures, &values);
  }
  shared.visual = window.visual;
  shared.depth = static_cast<unsigned>(window.depth);
  shared.surface.reset(SDL_CreateRGBSurfaceWithFormatFrom(
      memory, width, height, 32, shared.image->bytes_per_line, SDL_PIXELFORMAT_XRGB8888));
  completionType = XShmGetEventBase(x11Display) + ShmCompletion;
  return shared.surface != nullptr;
}

// The pictures the server holds (platform/held.h), each as a pixmap of its part that frames show.
HeldPictures held;
std::array<Pixmap, HeldPictures::kPlaces> heldPixmaps{};
std::array<Rect, HeldPictures::kPlaces> heldParts;
bool holdRefused = false;  // the server could not make room for one: none is asked for again

void DropHeldPictures() {
  for (Pixmap& pixmap : heldPixmaps) {
    if (pixmap != 0 && x11Display != nullptr) XFreePixmap(x11Display, pixmap);
    pixmap = 0;
  }
  ForgetHeld(held);
  holdRefused = false;
}

// The server's word that it has read a frame from the image.
void NoteCompletion(const XEvent& event) {
  if (event.type == completionType && static_cast<long>(event.xany.serial - shared.lastSent) >= 0) {
    shared.reading = false;
  }
}

}  // namespace

SDL_Surface* X11FrameSurface(SDL_Window* window, bool* fresh) {
  *fresh = false;
  if (x11Display == nullptr || sharedRefused) return nullptr;
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  if (shared.image == nullptr || shared.image->width != width || shared.image->height != height) {
    DropSharedImage();
    if (!MakeSharedImage(width, height)) {
      DropSharedImage();
      sharedRefused = true;  // SDL's presenting, from now on
      return nullptr;
    }
    *fresh = true;
  }
  if (shared.reading) {
    // Almost always read long ago: what the connection holds is looked at first, and only then
    // does the game wait for the server.
    XEvent event;
    while (shared.reading && XCheckTypedEvent(x11Display, completionType, &event)) {
      NoteCompletion(event);
    }
    if (shared.reading) {
      XSync(x11Display, False);  // every request before this one handled: the frame was read
      shared.reading = false;
    }
  }
  return shared.surface.get();
}

void X11SendFrame(const Rect& block) {
  if (shared.image == nullptr || block.Empty()) return;
  shared.lastSent = NextRequest(x11Display);
  XShmPutImage(x11Display, x11Window, shared.gc, shared.image, block.x, block.y, block.x, block.y,
               static_cast<unsigned>(block.width), static_cast<unsigned>(block.height), True);
  XFlush(x11Display);
  shared.reading = true;
}

bool X11HoldsPicture(const Picture& picture) {
  return shared.image != nullptr && HeldPlace(held, picture) >= 0;
}

void X11HoldPicture(const Picture& picture, const Rect& part) {
  if (shared.image == nullptr || holdRefused || !picture || HeldPlace(held, picture) >= 0) return;
  const Rect p = Intersect(part, picture->Bounds());
  if (p.Empty()) return;
  const int place = PlaceForNew(held);
  Pixmap& slot = heldPixmaps[static_cast<std::size_t>(place)];
  if (slot != 0) XFreePixmap(x11Display, slot);
  slot = 0;
  held.used[static_cast<std::size_t>(place)] = 0;
  held.pictures[static_cast<std::size_t>(place)].reset();
  // The picture's rows as they are: the shared image's layout, which the server was found to keep.
  XImage* image = XCreateImage(
      x11Display, shared.visual, shared.depth, ZPixmap, 0,
      const_cast<char*>(reinterpret_cast<const char*>(&picture->At(p.x, p.y))),
      static_cast<unsigned>(p.width), static_cast<unsigned>(p.height), 32, picture->width * 4);
  if (image == nullptr) return;
  requestFailed = false;
  XErrorHandler previous = XSetErrorHandler(NoteRequestFailure);
  const Pixmap pixmap = XCreatePixmap(x11Display, x11Window, static_cast<unsigned>(p.width),
                                      static_cast<unsigned>(p.height), shared.depth);
  XPutImage(x11Display, pixmap, shared.gc, image, 0, 0, 0, 0, static_cast<unsigned>(p.width),
            static_cast<unsigned>(p.height));
  XSync(x11Display, False);  // a server short of memory says so here, not by ending the game
  XSetErrorHandler(previous);
  image->data = nullptr;
  XDestroyImage(image);
  if (requestFailed) {
    XFreePixmap(x11Display, pixmap);
    XSync(x11Display, False);
    holdRefused = true;
    return;
  }
  slot = pixmap;
  heldParts[static_cast<std::size_t>(place)] = p;
  Hold(held, place, picture);
}

void X11SendPicture(const Picture& picture, const Rect& part, int x, int y) {
  const int place = HeldPlace(held, picture);
  if (place < 0) return;
  const Rect& heldPart = heldParts[static_cast<std::size_t>(place)];
  const Rect p = Intersect(part, heldPart);
  if (p.Empty()) return;
  XCopyArea(x11Display, heldPixmaps[static_cast<std::size_t>(place)], x11Window, shared.gc,
            p.x - heldPart.x, p.y - heldPart.y, static_cast<unsigned>(p.width),
            static_cast<unsigned>(p.height), x + p.x - part.x, y + p.y - part.y);
  NoteShown(held, place);
}

void FollowX11(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    StopFollowingX11();
    return;
  }
  x11Display = info.info.x11.display;
  x11Window = info.info.x11.window;
  managerFullScreen = false;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void X11NameWindow(SDL_Window* window, const char* title) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || title == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11) {
    SDL_ClearError();
    return;
  }
  Display* display = info.info.x11.display;
  // SDL gives WM_NAME in the locale's own encoding, which under UTF-8 is a type that no reader in
  // another locale can convert. The name is set again as the window system's conventions have
  // it: plain ASCII as a STRING, anything else as UTF8_STRING, the same bytes as _NET_WM_NAME.
  const auto* bytes = reinterpret_cast<const unsigned char*>(title);
  const std::size_t length = std::strlen(title);
  const bool ascii = std::all_of(bytes, bytes + length, [](unsigned char c) { return c < 0x80; });
  const Atom type = ascii ? XA_STRING : XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, info.info.x11.window, XA_WM_NAME, type, 8, PropModeReplace, bytes,
                  static_cast<int>(length));
  XFlush(display);
}

void StopFollowingX11() {
  if (x11Display != nullptr) {
    DropHeldPictures();
    DropSharedImage();
    if (shared.gc != nullptr) XFreeGC(x11Display, shared.gc);
  }
  shared.gc = nullptr;
  sharedRefused = false;
  x11Display = nullptr;
  x11Window = 0;
  managerFullScreen = false;
}

// The window manager put the window in full screen by its own command, or took it out: the
// window follows, as if the player had pressed F11, so that the picture is scaled to the screen
// rather than left in a corner. Only changes of the manager's state count, read as it is when
// handled.
std::optional<bool> ManagerFullScreenChanged(const SDL_Event& e) {
  if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr || x11Display == nullptr) {
    return std::nullopt;
  }
  const SDL_SysWMmsg& msg = *e.syswm.msg;
  if (msg.subsystem == SDL_SYSWM_X11) NoteCompletion(msg.msg.x11.event);
  if (msg.subsystem != SDL_SYSWM_X11 || msg.msg.x11.event.type != PropertyNotify) {
    return std::nullopt;
  }
  const XPropertyEvent& changed = msg.msg.x11.event.xproperty;
  if (changed.atom != XInternAtom(changed.display, "_NET_WM_STATE", False)) return std::nullopt;
  const bool held = ManagerHoldsFullScreen();
  if (held == managerFullScreen) return std::nullopt;
  managerFullScreen = held;
  return held;
}

bool X11ManagerRunning() {
  if (x11Display == nullptr) return false;
  // A window manager that follows the desktop's conventions names its own window on the root.
  const std::vector<unsigned long> check =
      PropertyItems(DefaultRootWindow(x11Display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
  return check.size() == 1 && check[0] != 0;
}

void FlushX11() {
  if (x11Display != nullptr) XFlush(x11Display);
}

std::optional<bool> WaitOnX11(Millis left) {
  Display* x = x11Display;
  if (x == nullptr) return std::nullopt;
  if (XEventsQueued(x, QueuedAlready) > 0) return true;
  XFlush(x);
  const timespec timeout{static_cast<time_t>(left / 1000),
                         static_cast<long>(left % 1000) * 1000000};
  pollfd connection{ConnectionNumber(x), POLLIN, 0};
  // Input, a signal (SDL turns SIGTERM into a quit event) or an error: look at the events.
  return ppoll(&connection, 1, left < 0 ? nullptr : &timeout, nullptr) != 0;
}

}  // namespace kv::platform
