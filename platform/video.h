// The game's one window and its event pump.
#pragma once

#include <optional>

#include "platform/raster.h"
#include "platform/timer.h"

struct SDL_Window;

namespace kv::platform {

struct WindowSpec {
  const char* title;
  int width;   // client area, pixels
  int height;
  const char* iconPath;  // a BMP; magenta is transparent. Empty or missing: no icon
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
bool DisplayOpen();
bool CopyToWindow(SDL_Window* window, const Image& image);

// Copies a whole client-area image to the window, at once, with no wait for the screen's refresh.
void ShowFrame(const Image& client);

enum class EventKind {
  TimerTick,
  Close,             // the close box, or Ctrl+Q
  NewGame,           // F2
  Pause,             // P or Pause
  ToggleFullScreen,  // F11 or Alt+Enter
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
