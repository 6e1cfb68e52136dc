// The game's one window: opening it, presenting its frames, and the events it raises.
#pragma once

#include <optional>
#include <vector>

#include "platform/keys.h"
#include "platform/pad.h"
#include "platform/raster.h"
#include "platform/timer.h"

namespace kv::platform {

// The window to open.
struct NewWindow {
  const char* title;
  int width;  // client area, pixels
  int height;
  const char* iconPath;     // a BMP; magenta is transparent. Empty or missing: no icon
  int scale = 1;            // the window is scale times the client area, every pixel scale x scale
  bool fullscreen = false;  // start in full screen
  // The desktop entry's id, by which a Wayland desktop knows the window (its app_id) and finds
  // the entry's name and icon; null: the program's file name.
  const char* appId = nullptr;
  bool wholeOnly = false;  // full screen by whole factors only, never smoothly
};

// The window as made: at the scale asked for, or where that would not fit the screen's work
// area (its size here), at the largest that does.
struct MadeWindow {
  int scale = 1;
  int areaWidth = 0;
  int areaHeight = 0;
};

// Opens the display and creates the window, not yet shown. No display: one line on stderr that
// says why, and exit status 1.
MadeWindow CreateGameWindow(const NewWindow& window);
void ShowGameWindow();
void CloseGameWindow();
// A new title (UTF-8) for the window; nothing without a window.
void SetWindowTitle(const char* title);

// Full screen at the desktop's resolution, or back to the window. Whatever the window's size, its
// frame is shown scaled by the largest whole factor that fits, centred, with black around it;
// unless wholeOnly, where a larger fraction still fits, smoothly by that (platform/fit.h).
void SetFullScreen(bool on);
bool FullScreen();

// Puts a frame on screen at once, with no wait for the screen's refresh. The client area shows
// `client` with the top-left block of `content` laid over it at `at`. Only the parts of content
// named in `changed` (content coordinates) are new since the last call, so only they are copied
// and sent, unless the window's surface is new, when all of it is; with nothing changed, nothing
// is sent. A frame whose background picture is new names it: where the window's server can hold
// a copy of it, it is handed one once the frame has gone, for the next frames with it.
void ShowFrame(const Image& client, const Image& content, const Rect& at,
               const std::vector<Rect>& changed, const Picture& newBackground = nullptr);

// A frame's new background picture and its plain parts (content coordinates): the parts of the
// frame that show nothing but the picture, unscaled at the content's corner.
struct Backdrop {
  Picture picture;
  std::vector<Rect> plain;
};
// Puts the plain parts on screen at once from the window server's own copy of the picture, before
// the rest of the frame is drawn, and answers true; false where the server holds no copy, or the
// frame would not go to it unscaled and with no panel over it. After true the content need not
// hold the plain parts for the ShowFrame that follows (which must not name them), and
// CatchUpFrame is owed once it does: the window's own copy of the frame takes them in.
bool ShowBackdrop(const Rect& at, const Backdrop& backdrop);
void CatchUpFrame(const Image& content, const Rect& at);

// A panel laid over the frame at `at` (client pixels), on the screen only, until another or none
// (null) is given; the image must live as long. It goes on screen at once over the last frame.
void ShowPanel(const Image* panel, const Rect& at);

enum class EventKind {
  TimerTick,  // `timer` fell due
  KeyDown,    // `key` was struck in the window; held down, it counts once
  Close,      // the close box, or the system asked the program to quit
  FocusLost,  // the keyboard focus went elsewhere, or the window was hidden
  FocusGained,
  ManagerFullScreen,  // the window manager put the window in full screen or took it out: `on`
  PadAdded,           // `pad` was connected (platform/pad.h)
  PadRemoved,         // `pad` went away
  PadButton,          // `button` of `pad` went down (`on`) or up
  Woken,              // the time asked for by WakeAt has come
};
struct Event {
  EventKind kind;
  TimerId timer = -1;
  KeyStroke key{};
  bool on = false;
  int pad = -1;  // which pad, while it is connected
  Button button = Button::A;
};

// Waits for the next timer tick, key struck, focus change, the window manager's full screen, the
// close box, or a pad's coming, going or button. The game's keys go to the key state on the way
// (platform/input.h), pressed and released alike, and a focus lost releases them all; a pad's
// buttons are the layer above's to map. The events are taken in right before each tick of
// inputTimer, whose tick polls the keys, and that tick comes once they are all handled. While
// inputTimer does not wake (stopped, resting, or the clock stopped), they are taken in as they
// come, and answered at once; with a pad connected, within 20 ms.
Event WaitEvent(TimerId inputTimer);
// Whether the close box, Ctrl+Q or a quit (a signal's) waits among the window's events, looked at
// without taking them; the window is kept answering meanwhile. For work that runs long between
// two events: a timed replay, or a wait for a lock.
bool QuitAsked();
// WaitEvent answers Woken once the monotonic clock reaches `at` (milliseconds), whatever else
// sleeps; none: never. It is asked for once: a new time replaces the last.
void WakeAt(std::optional<Millis> at);
// The tick taken with the events now handled does not come: a command found among them (a new
// game, a pause, the end) comes first. Nothing when no tick waits.
void DropTakenTick();

}  // namespace kv::platform
