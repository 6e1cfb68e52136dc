// The game's one window and its event pump.
#pragma once

#include <optional>
#include <vector>

#include "platform/raster.h"
#include "platform/timer.h"

struct SDL_Window;

namespace kv::platform {

struct WindowSpec {
  const char* title;
  int width;  // client area, pixels
  int height;
  const char* iconPath;     // a BMP; magenta is transparent. Empty or missing: no icon
  int scale = 1;            // the window is scale times the client area, every pixel scale x scale
  bool fullscreen = false;  // start in full screen
};

// Opens the display and creates the window, not yet shown. No display: one line on stderr that
// says why, and exit status 1.
void CreateGameWindow(const WindowSpec& window);
void ShowGameWindow();
void CloseGameWindow();
// A new title (UTF-8) for the window; nothing without a window.
void SetWindowTitle(const char* title);

// For the platform layer's failure report: the window to own its message box, null if none;
// whether a display with a screen is open; and a whole image put into a window of its own.
SDL_Window* GameWindowHandle();

// Full screen at the desktop's resolution, or back to the window. Whatever the window's size, its
// frame is shown scaled by the largest whole factor that fits, centred, with black around it.
void SetFullScreen(bool on);
bool FullScreen();
bool DisplayOpen();
bool CopyToWindow(SDL_Window* window, const Image& image);

// Puts a frame on screen at once, with no wait for the screen's refresh. The client area shows
// `client` with the top-left block of `content` laid over it at `at`. Only the parts of content
// named in `changed` (content coordinates) are new since the last call, so only they are copied
// and sent, unless the window's surface is new, when all of it is; with nothing changed, nothing
// is sent.
void ShowFrame(const Image& client, const Image& content, const Rect& at,
               const std::vector<Rect>& changed);

enum class EventKind {
  TimerTick,
  Close,             // the close box, or Ctrl+Q
  NewGame,           // F2
  Pause,             // P or Pause
  ToggleFullScreen,  // F11 or Alt+Enter
  Mute,              // M
  FocusLost,         // the keyboard focus went elsewhere, or the window was hidden
  FocusGained,
};
struct Event {
  EventKind kind;
  TimerId timer = -1;
};

// Waits for the next timer tick, command key, focus change or the close box, feeding the game's
// keys and focus changes to the key state on the way. A command key held down counts once.
Event WaitEvent();

}  // namespace kv::platform
