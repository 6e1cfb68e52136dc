// A small X client for the end-to-end tests: what they need of the X server that the stock
// command-line tools do not give quickly or at all.
//
//   xprobe shot WIN [X Y W H]         the window's client area, or that part of it, as a binary
//                                     PPM on stdout
//   xprobe watch WIN SECONDS X,Y...   samples those pixels about every millisecond and prints a
//                                     line "T P N S rrggbb rrggbb ..." whenever one changes: T in
//                                     CLOCK_MONOTONIC seconds (the clock of Python's
//                                     time.monotonic), so the tests can time what they see
//                                     against the keys they send; P and N bound the
//                                     frame that made the change: one of P+1 ... N; S, on the
//                                     same clock, is when the sample before began, so the change
//                                     was shown after S and by T
//   xprobe frames WIN SECONDS         counts the frames the window receives (one DAMAGE report
//                                     per drawing request) and prints "frames N seconds S"
//   xprobe hold WIN KEY X,Y RRGGBB SECONDS
//                                     holds KEY (an X keysym name) down until the pixel at X,Y
//                                     shows that colour, or for SECONDS at most, and lets it go
//                                     at once; prints "seen T" or "timeout T", T the release time.
//                                     A key let go a process start later would be held for
//                                     several more ticks.
//   xprobe close WIN                  asks the window to close as a window manager's close box
//                                     does: a WM_DELETE_WINDOW client message
//   xprobe maps SECONDS               prints "map ID WxH NAME" for each top-level window mapped
//                                     while it runs
//   xprobe fullscreen WIN on|off      asks the window manager to put the window in full screen,
//                                     or out of it, as a pager or a WM key would: a
//                                     _NET_WM_STATE client message to the root window
//   xprobe keytime WIN N X,Y KEY RESET
//                                     key to screen, N times: after a random wait of 20 to 60 ms
//                                     (a random moment in a 10 ms tick), presses KEY and reads
//                                     the pixel at X,Y until it changes; lets KEY go, then
//                                     presses RESET and waits for the pixel to come back. Prints
//                                     "sample MS" for each, or "miss" when no change came in 200 ms
//   xprobe first SECONDS W H X,Y RRGGBB
//                                     waits for a top-level window of W x H to be mapped, then
//                                     for the first drawing request after which its pixel at X,Y
//                                     is no longer RRGGBB; prints "map T" and "frame T"
//                                     (CLOCK_MONOTONIC), or "timeout"
//   xprobe answer [TICK]              the floor under key to screen: an 800 x 600 window titled
//                                     "key-to-screen reference" that answers a press of Space
//                                     with one whole second picture and F2 with the first, each
//                                     a single put of the 796 x 596 block at (2,2) from shared
//                                     memory (plain XPutImage without MIT-SHM, said on stderr),
//                                     and flushed at once. It only ever blocks on its
//                                     connection: no clock, no timer. Ends, status 0, on
//                                     WM_DELETE_WINDOW, on its window being destroyed or on
//                                     SIGTERM. With TICK (milliseconds), each answer waits for
//                                     the next multiple of TICK ms of CLOCK_MONOTONIC: the floor
//                                     for a program that reads its keys once a tick
//
// Exit status 0 on success, 2 on bad use, 3 when the window is gone or the display cannot be
// opened.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

Display* display = nullptr;
bool xError = false;

int OnXError(Display*, XErrorEvent*) {
  xError = true;
  return 0;
}

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

[[noreturn]] void Fail(int status, const char* what) {
  std::fprintf(stderr, "xprobe: %s\n", what);
  std::exit(status);
}

Window ParseWindow(const char* text) {
  char* end = nullptr;
  const unsigned long id = std::strtoul(text, &end, 0);
  if (end == text || *end != '\0' || id == 0) Fail(2, "bad window id");
  return static_cast<Window>(id);
}

double ParseSeconds(const char* text) {
  char* end = nullptr;
  const double s = std::strtod(text, &end);
  if (end == text || *end != '\0' || s <= 0) Fail(2, "bad number of seconds");
  return s;
}

// Scales a channel of a pixel value to 8 bits by its mask.
unsigned Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long max = mask >> shift;
  return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / max);
}

struct Masks {
  unsigned long red, green, blue;
};

Masks WindowMasks(Window window, int* width, int* height) {
  XWindowAttributes attributes{};
  xError = false;
  if (!XGetWindowAttributes(display, window, &attributes) || xError) Fail(3, "window is gone");
  *width = attributes.width;
  *height = attributes.height;
  return Masks{attributes.visual->red_mask, attributes.visual->green_mask,
               attributes.visual->blue_mask};
}

unsigned long Rgb(unsigned long pixel, const Masks& m) {
  return (Channel(pixel, m.red) << 16) | (Channel(pixel, m.green) << 8) | Channel(pixel, m.blue);
}

// The whole client area, or the part of it given as X Y W H.
int Shot(Window window, int argc, char** argv) {
  int width = 0, height = 0;
  const Masks masks = WindowMasks(window, &width, &height);
  int x = 0, y = 0;
  if (argc == 4) {
    x = std::atoi(argv[0]);
    y = std::atoi(argv[1]);
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width || y + h > height) Fail(2, "bad part");
    width = w;
    height = h;
  } else if (argc != 0) {
    Fail(2, "bad part");
  }
  XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  XSync(display, False);
  if (image == nullptr || xError) Fail(3, "cannot read the window");
  std::printf("P6\n%d %d\n255\n", width, height);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long rgb = Rgb(XGetPixel(image, x, y), masks);
      row[x * 3] = static_cast<unsigned char>(rgb >> 16);
      row[x * 3 + 1] = static_cast<unsigned char>(rgb >> 8);
      row[x * 3 + 2] = static_cast<unsigned char>(rgb);
    }
    std::fwrite(row.data(), 1, row.size(), stdout);
  }
  XDestroyImage(image);
  return 0;
}

// A damage report per drawing request on the window; 0 (none) without the extension.
int damageEvent = 0;

bool SelectDamage(Window window) {
  int eventBase = 0, errorBase = 0;
  if (!XDamageQueryExtension(display, &eventBase, &errorBase)) return false;
  // Raw rectangles: one report for every drawing request, never merged with the next.
  XDamageCreate(display, window, XDamageReportRawRectangles);
  XSync(display, False);
  damageEvent = eventBase + XDamageNotify;
  return !xError;
}

// Counts the frames reported so far: the last rectangle of each drawing request.
void CountFrames(long* frames) {
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (damageEvent != 0 && event.type == damageEvent &&
        !reinterpret_cast<const XDamageNotifyEvent&>(event).more)
      ++*frames;
  }
}

// Each line: the time, two frame counts P and N, the time S the sample before began, then the
// colours. A starved watch samples seldom, and S says how far back the change may lie. The X server
// handles requests in order and its events come before the replies to later requests, so the frame
// that made a change is after the P counted before the previous sample's reads began, and among the
// N counted once this sample's reads were answered: one of P+1 ... N.
int Watch(Window window, double seconds, int argc, char** argv) {
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i < argc; ++i) {
    int x = 0, y = 0;
    if (std::sscanf(argv[i], "%d,%d", &x, &y) != 2) Fail(2, "bad point");
    points.emplace_back(x, y);
  }
  if (points.empty()) Fail(2, "no points");
  int width = 0, height = 0;
  const Masks masks = WindowMasks(window, &width, &height);
  if (!SelectDamage(window)) Fail(3, "cannot count frames");

  std::vector<unsigned long> last(points.size(), ~0UL), now(points.size());
  long frames = 0, countedBeforeLast = 0;
  const double end = Now() + seconds;
  double lastBegan = Now();
  while (Now() < end) {
    const double began = Now();
    CountFrames(&frames);
    const long countedBefore = frames;
    // The points are read under a server grab, so that they all come from the same frame.
    XGrabServer(display);
    bool gone = false;
    for (std::size_t i = 0; i < points.size() && !gone; ++i) {
      XImage* image =
          XGetImage(display, window, points[i].first, points[i].second, 1, 1, AllPlanes, ZPixmap);
      gone = image == nullptr;
      if (!gone) {
        now[i] = Rgb(XGetPixel(image, 0, 0), masks);
        XDestroyImage(image);
      }
    }
    XUngrabServer(display);
    if (gone) {
      std::printf("%.6f gone\n", Now());
      return 3;
    }
    CountFrames(&frames);
    if (now != last) {
      std::printf("%.6f %ld %ld %.6f", Now(), countedBeforeLast, frames, lastBegan);
      for (unsigned long rgb : now) std::printf(" %06lx", rgb);
      std::printf("\n");
      std::fflush(stdout);
      last = now;
    }
    countedBeforeLast = countedBefore;
    lastBegan = began;
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  return 0;
}

int Frames(Window window, double seconds) {
  if (!SelectDamage(window)) Fail(3, "cannot count frames");
  long frames = 0;
  const double start = Now();
  const double end = start + seconds;
  pollfd fd{ConnectionNumber(display), POLLIN, 0};
  for (;;) {
    CountFrames(&frames);
    const double left = end - Now();
    if (left <= 0) break;
    poll(&fd, 1, static_cast<int>(left * 1000) + 1);
  }
  std::printf("frames %ld seconds %.3f\n", frames, Now() - start);
  return xError ? 3 : 0;
}

int Hold(Window window, const char* keyName, const char* point, const char* colour,
         double seconds) {
  int x = 0, y = 0;
  if (std::sscanf(point, "%d,%d", &x, &y) != 2) Fail(2, "bad point");
  char* end = nullptr;
  const unsigned long wanted = std::strtoul(colour, &end, 16);
  if (end == colour || *end != '\0') Fail(2, "bad colour");
  const KeySym keysym = XStringToKeysym(keyName);
  const KeyCode key = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
  if (key == 0) Fail(2, "no such key");
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) Fail(3, "no XTEST");
  int width = 0, height = 0;
  const Masks masks = WindowMasks(window, &width, &height);

  XTestFakeKeyEvent(display, key, True, CurrentTime);
  XSync(display, False);
  const double deadline = Now() + seconds;
  bool seen = false;
  while (!seen && Now() < deadline) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) break;
    seen = Rgb(XGetPixel(image, 0, 0), masks) == wanted;
    XDestroyImage(image);
    if (!seen) {
      const timespec pause{0, 500000};
      nanosleep(&pause, nullptr);
    }
  }
  XTestFakeKeyEvent(display, key, False, CurrentTime);
  XSync(display, False);
  std::printf("%s %.6f\n", seen ? "seen" : "timeout", Now());
  return xError ? 3 : 0;
}

unsigned long PixelAt(Window window, int x, int y, const Masks& masks, bool* gone) {
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  *gone = image == nullptr;
  if (*gone) return 0;
  const unsigned long rgb = Rgb(XGetPixel(image, 0, 0), masks);
  XDestroyImage(image);
  return rgb;
}

void Tap(KeyCode key, bool down) {
  XTestFakeKeyEvent(display, key, down ? True : False, CurrentTime);
  XSync(display, False);
}

int KeyTime(Window window, int samples, const char* point, const char* keyName,
            const char* resetName) {
  int x = 0, y = 0;
  if (samples <= 0 || std::sscanf(point, "%d,%d", &x, &y) != 2) Fail(2, "bad samples or point");
  const KeySym keysym = XStringToKeysym(keyName), resetsym = XStringToKeysym(resetName);
  const KeyCode key = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
  const KeyCode reset = resetsym == NoSymbol ? 0 : XKeysymToKeycode(display, resetsym);
  if (key == 0 || reset == 0) Fail(2, "no such key");
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) Fail(3, "no XTEST");
  int width = 0, height = 0;
  const Masks masks = WindowMasks(window, &width, &height);
  bool gone = false;
  const unsigned long before = PixelAt(window, x, y, masks, &gone);
  std::srand(static_cast<unsigned>(Now() * 1e6));
  const timespec step{0, 200000};
  for (int n = 0; n < samples && !gone; ++n) {
    const double wait = 0.020 + 0.040 * std::rand() / RAND_MAX;
    const timespec pause{0, static_cast<long>(wait * 1e9)};
    nanosleep(&pause, nullptr);
    const double pressed = Now();
    Tap(key, true);
    double seen = 0;
    while (!gone && seen == 0 && Now() < pressed + 0.2) {
      if (PixelAt(window, x, y, masks, &gone) != before)
        seen = Now();
      else
        nanosleep(&step, nullptr);
    }
    Tap(key, false);
    if (seen > 0)
      std::printf("sample %.3f\n", (seen - pressed) * 1000);
    else
      std::printf("miss\n");
    std::fflush(stdout);
    Tap(reset, true);
    Tap(reset, false);
    const double until = Now() + 1;
    while (!gone && Now() < until && PixelAt(window, x, y, masks, &gone) != before)
      nanosleep(&step, nullptr);
  }
  return gone || xError ? 3 : 0;
}

int Close(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return xError ? 3 : 0;
}

// The window's title as its bytes: _NET_WM_NAME, else WM_NAME whatever its text type (SDL's
// message box, for one, types it "UTF-8", which XFetchName and xdotool pass over).
std::string WindowName(Window window) {
  for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(display, property, False);
    if (XGetWindowProperty(display, window, atom, 0, 1024, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
      std::string name = format == 8 ? std::string(reinterpret_cast<char*>(data), count) : "";
      XFree(data);
      if (!name.empty()) return name;
    }
  }
  return {};
}

int FullScreen(Window window, bool on) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD or _NET_WM_STATE_REMOVE
  event.xclient.data.l[1] =
      static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
  event.xclient.data.l[3] = 1;  // from an application
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display, False);
  return xError ? 3 : 0;
}

// Asks for the map of every top-level window from now on, and says so: "ready".
Window SelectMaps() {
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  return root;
}

int Maps(double seconds) {
  const Window root = SelectMaps();
  const double end = Now() + seconds;
  pollfd fd{ConnectionNumber(display), POLLIN, 0};
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != MapNotify || event.xmap.event != root) continue;
      const Window w = event.xmap.window;
      xError = false;
      XWindowAttributes attributes{};
      XGetWindowAttributes(display, w, &attributes);
      const std::string name = WindowName(w);
      XSync(display, False);
      std::printf("map 0x%lx %dx%d %s\n", static_cast<unsigned long>(w), attributes.width,
                  attributes.height, xError ? "" : name.c_str());
      std::fflush(stdout);
    }
    const double left = end - Now();
    if (left <= 0) break;
    poll(&fd, 1, static_cast<int>(left * 1000) + 1);
  }
  return 0;
}

int First(double seconds, int width, int height, const char* point, const char* colour) {
  int x = 0, y = 0;
  if (std::sscanf(point, "%d,%d", &x, &y) != 2) Fail(2, "bad point");
  const unsigned long before = std::strtoul(colour, nullptr, 16);
  const Window root = SelectMaps();
  const double end = Now() + seconds;
  pollfd fd{ConnectionNumber(display), POLLIN, 0};
  Window window = 0;
  Masks masks{};
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (window == 0 && event.type == MapNotify && event.xmap.event == root) {
        XWindowAttributes attributes{};
        xError = false;
        XGetWindowAttributes(display, event.xmap.window, &attributes);
        if (xError || attributes.width != width || attributes.height != height) continue;
        const double mapped = Now();
        window = event.xmap.window;
        int w = 0, h = 0;
        masks = WindowMasks(window, &w, &h);
        if (!SelectDamage(window)) Fail(3, "cannot watch the window's frames");
        std::printf("map %.6f\n", mapped);
        std::fflush(stdout);
      } else if (window != 0 && damageEvent != 0 && event.type == damageEvent &&
                 !reinterpret_cast<const XDamageNotifyEvent&>(event).more) {
        XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return 3;
        const bool changed = Rgb(XGetPixel(image, 0, 0), masks) != before;
        XDestroyImage(image);
        if (changed) {
          std::printf("frame %.6f\n", Now());
          return 0;
        }
      }
    }
    const double left = end - Now();
    if (left <= 0) break;
    poll(&fd, 1, static_cast<int>(left * 1000) + 1);
  }
  std::printf("timeout\n");
  return 1;
}

// ---- the reference answerer -----------------------------------------------------------------

constexpr int kAnswerWidth = 800, kAnswerHeight = 600;
constexpr int kBlockX = 2, kBlockY = 2, kBlockWidth = 796, kBlockHeight = 596;

// A pixel value of the visual for an 8-bit colour, each channel scaled to its mask.
unsigned long PixelOf(unsigned r, unsigned g, unsigned b, const Masks& m) {
  const auto scale = [](unsigned value, unsigned long mask) -> unsigned long {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long max = mask >> shift;
    return ((value * max + 127) / 255) << shift;
  };
  return scale(r, m.red) | scale(g, m.green) | scale(b, m.blue);
}

// The two pictures: gradients running opposite ways over a dark and a light blue, so that they
// differ at every pixel in blue alone, whatever the red and green give.
void FillPicture(XImage* image, int which, const Masks& masks) {
  for (int y = 0; y < kBlockHeight; ++y) {
    for (int x = 0; x < kBlockWidth; ++x) {
      const unsigned across = static_cast<unsigned>(x * 255 / (kBlockWidth - 1));
      const unsigned down = static_cast<unsigned>(y * 255 / (kBlockHeight - 1));
      const unsigned long pixel = which == 0 ? PixelOf(across, down, 48, masks)
                                             : PixelOf(255 - down, 255 - across, 208, masks);
      XPutPixel(image, x, y, pixel);
    }
  }
}

struct Picture {
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool shared = false;
};

// A picture in shared memory with the X server, or nullptr when the server will not share it
// (no MIT-SHM, another machine's server, a refused segment).
XImage* SharedImage(Visual* visual, int depth, XShmSegmentInfo* shm) {
  XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                                  shm, kBlockWidth, kBlockHeight);
  if (image == nullptr) return nullptr;
  shm->shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * kBlockHeight,
                      IPC_CREAT | 0600);
  if (shm->shmid < 0) {
    XDestroyImage(image);
    return nullptr;
  }
  void* memory = shmat(shm->shmid, nullptr, 0);
  // Marked for removal now: it goes when both this process and the server have let it go.
  shmctl(shm->shmid, IPC_RMID, nullptr);
  if (memory == reinterpret_cast<void*>(-1)) {
    XDestroyImage(image);
    return nullptr;
  }
  shm->shmaddr = image->data = static_cast<char*>(memory);
  shm->readOnly = True;
  xError = false;
  XShmAttach(display, shm);
  XSync(display, False);
  if (xError) {
    shmdt(memory);
    image->data = nullptr;
    XDestroyImage(image);
    return nullptr;
  }
  return image;
}

XImage* PlainImage(Visual* visual, int depth) {
  XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                               kBlockWidth, kBlockHeight, 32, 0);
  if (image == nullptr) Fail(3, "cannot make a picture");
  image->data = static_cast<char*>(
      std::malloc(static_cast<std::size_t>(image->bytes_per_line) * kBlockHeight));
  if (image->data == nullptr) Fail(3, "cannot make a picture");
  return image;
}

void Show(Window window, GC gc, const Picture& picture) {
  if (picture.shared)
    XShmPutImage(display, window, gc, picture.image, 0, 0, kBlockX, kBlockY, kBlockWidth,
                 kBlockHeight, False);
  else
    XPutImage(display, window, gc, picture.image, 0, 0, kBlockX, kBlockY, kBlockWidth,
              kBlockHeight);
  XFlush(display);
}

[[noreturn]] void OnTerm(int) { _exit(0); }

int OnIoError(Display*) {
  std::fprintf(stderr, "xprobe: the display connection closed\n");
  _exit(3);
}

// Sleeps to the next whole multiple of tick milliseconds of the monotonic clock.
void SleepToTick(long tick) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  const long long next = (ms / tick + 1) * tick;
  const timespec until{static_cast<time_t>(next / 1000), static_cast<long>(next % 1000) * 1000000};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

int Answer(long tick) {
  XSetIOErrorHandler(OnIoError);
  struct sigaction term {};
  term.sa_handler = OnTerm;
  sigemptyset(&term.sa_mask);
  sigaction(SIGTERM, &term, nullptr);

  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  if (visual->c_class != TrueColor || (depth != 24 && depth != 32))
    Fail(2, "answer needs a TrueColor visual of 24 or 32 bits");
  const Masks masks{visual->red_mask, visual->green_mask, visual->blue_mask};

  // Asked by name first: Xlib's own query complains on stderr of a missing extension.
  int opcode = 0, eventBase = 0, errorBase = 0, major = 0, minor = 0;
  Bool pixmaps = False;
  const bool shm = XQueryExtension(display, "MIT-SHM", &opcode, &eventBase, &errorBase) &&
                   XShmQueryVersion(display, &major, &minor, &pixmaps);
  Picture pictures[2];
  for (Picture& picture : pictures) {
    picture.image = shm ? SharedImage(visual, depth, &picture.shm) : nullptr;
    picture.shared = picture.image != nullptr;
    if (!picture.shared) picture.image = PlainImage(visual, depth);
  }
  if (!pictures[0].shared || !pictures[1].shared)
    std::fprintf(stderr, "xprobe: %s; answering with plain XPutImage\n",
                 shm ? "the X server refused shared memory" : "no MIT-SHM");
  for (int i = 0; i < 2; ++i) FillPicture(pictures[i].image, i, masks);

  XSetWindowAttributes attributes{};
  attributes.background_pixel = PixelOf(212, 208, 200, masks);
  attributes.event_mask = KeyPressMask | ExposureMask | StructureNotifyMask;
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), 0, 0, kAnswerWidth, kAnswerHeight, 0,
                    depth, InputOutput, visual, CWBackPixel | CWEventMask, &attributes);
  const char* title = "key-to-screen reference";
  XStoreName(display, window, title);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title),
                  static_cast<int>(std::strlen(title)));
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = kAnswerWidth;
  hints->min_height = hints->max_height = kAnswerHeight;
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  GC gc = XCreateGC(display, window, 0, nullptr);
  XMapWindow(display, window);
  XFlush(display);

  int shown = 0;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
      case KeyPress: {
        const KeySym key = XLookupKeysym(&event.xkey, 0);
        if (key == XK_space || key == XK_F2) {
          shown = key == XK_space ? 1 : 0;
          if (tick > 0) SleepToTick(tick);
          Show(window, gc, pictures[shown]);
        }
        break;
      }
      case Expose:
        if (event.xexpose.count == 0) Show(window, gc, pictures[shown]);
        break;
      case ClientMessage:
        if (event.xclient.message_type == protocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
          return 0;
        break;
      case DestroyNotify:
        if (event.xdestroywindow.window == window) return 0;
        break;
      default:
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    Fail(2, "usage: xprobe shot|watch|frames|hold|close|maps|fullscreen|keytime|first|answer ...");
  display = XOpenDisplay(nullptr);
  if (display == nullptr) Fail(3, "cannot open the display");
  XSetErrorHandler(OnXError);
  const std::string verb = argv[1];
  if (verb == "shot" && (argc == 3 || argc == 7))
    return Shot(ParseWindow(argv[2]), argc - 3, argv + 3);
  if (verb == "watch" && argc >= 5)
    return Watch(ParseWindow(argv[2]), ParseSeconds(argv[3]), argc - 4, argv + 4);
  if (verb == "frames" && argc == 4) return Frames(ParseWindow(argv[2]), ParseSeconds(argv[3]));
  if (verb == "close" && argc == 3) return Close(ParseWindow(argv[2]));
  if (verb == "hold" && argc == 7)
    return Hold(ParseWindow(argv[2]), argv[3], argv[4], argv[5], ParseSeconds(argv[6]));
  if (verb == "maps" && argc == 3) return Maps(ParseSeconds(argv[2]));
  if (verb == "keytime" && argc == 7)
    return KeyTime(ParseWindow(argv[2]), std::atoi(argv[3]), argv[4], argv[5], argv[6]);
  if (verb == "fullscreen" && argc == 4)
    return FullScreen(ParseWindow(argv[2]), std::string(argv[3]) == "on");
  if (verb == "first" && argc == 7)
    return First(ParseSeconds(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), argv[5], argv[6]);
  if (verb == "answer" && (argc == 2 || argc == 3)) {
    const long tick = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (argc == 3 && (tick <= 0 || tick > 1000)) Fail(2, "bad tick");
    return Answer(tick);
  }
  Fail(2, "bad arguments");
}
