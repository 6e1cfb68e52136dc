// The game window's state and the calls between the video layer's files (window, keymap, x11,
// pump, present), for the platform's own use: nothing above it includes this.
#pragma once

#include <SDL.h>

#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/buffers.h"
#include "platform/handles.h"
#include "platform/input.h"
#include "platform/keys.h"
#include "platform/raster.h"
#include "platform/timer.h"

namespace kv::platform {

struct WindowState {
  WindowPtr window;
  Uint32 id = 0;
  bool videoStarted = false;
  bool frameShown = false;               // the surface holds a frame that an expose can put back
  SDL_Surface* surfaceFilled = nullptr;  // the window surface that holds the whole last frame
  bool x11Frames = false;                // that surface is x11.cpp's, shared with the X server
  // On Wayland, a frame found every buffer held by the compositor: it goes once one is released.
  bool frameOwed = false;
  // What the last frame was made of: the window's own images, which live as long as it does. A
  // new surface (full screen, or back) is filled again from them at once, paused or not.
  const Image* shownClient = nullptr;
  const Image* shownContent = nullptr;
  Rect shownAt;
  // Where the last frame went without a panel, straight into the surface: the whole factor it
  // was scaled by (0: otherwise) and its corner there. The content's plain parts that the X server
  // put on screen from its own copy of the picture, which the surface still owes.
  int directFactor = 0;
  int directX = 0;
  int directY = 0;
  std::vector<Rect> plainOwed;
  bool plainToResend = false;  // they were covered again by the frame: sent once caught up
  bool wholeOnly = false;      // full screen by whole factors only
  // The panel over the frame, if any, and where a panel came or went since the last present.
  const Image* panel = nullptr;
  Rect panelAt;
  Rect panelDirty;
};
extern WindowState shown;

// CatchStopSignals was called: waits end often enough to see the signal in time.
extern bool stopsCaught;

// ---- window.cpp: the display and the window

// The window, for the failure report's message box to belong to; null if none.
SDL_Window* GameWindowHandle();
// Whether a display with a screen is open.
bool DisplayOpen();

// ---- present.cpp: frames into the window

// Puts a whole image into a window of its own (the failure report's). False where that window
// has no surface to draw in.
bool CopyToWindow(SDL_Window* window, const Image& image);
// The window's surface is new (full screen, or back): it is filled again from the last frame.
void RefillWindow();
// The window was exposed: its surface still holds the last frame, put on screen again.
void RepaintWindow();
// A frame that found no buffer free goes on screen, where one is free now.
void PresentOwedFrame();

// ---- system.cpp

// One line on stderr for the player, in the failure report's form ("program: note: ...").
void Note(std::string_view line);

// ---- pump.cpp

// The window has gone: a tick taken with its events, and the events being taken in, go too.
void ForgetTakenEvents();

// ---- keymap.cpp: the system's keys as the platform's

KeyStroke StrokeOf(const SDL_Keysym& key);
// A key went down or up: it goes to the key state, its release as the same key that it went down
// as, even if the layout changed while it was held.
void KeyWentDown(const SDL_Keysym& key);
void KeyWentUp(const SDL_Keysym& key);
// No key is held as what it went down as any more (the key state itself is left as it is).
void ForgetHeldKeys();

// ---- x11.cpp: what only X11 gives, used only where the window is on X11

// Starts following the window manager's full screen, and sleeping on the X connection.
void FollowX11(SDL_Window* window);
void StopFollowingX11();
// Names a window on X11 (WM_NAME) by the title's own bytes, whatever the locale; elsewhere
// nothing.
void X11NameWindow(SDL_Window* window, const char* title);
// Whether a window manager runs on the window's X server: only one can grant a full screen.
bool X11ManagerRunning();
// A window manager's message: the full screen that it now holds, where that changed.
std::optional<bool> ManagerFullScreenChanged(const SDL_Event& e);
// The surface a frame is drawn in on X11, of the window's size: memory shared with the X server,
// free to write (the server has read the last frame from it), and new (*fresh) when the window's
// size changed. Null where SDL's own surface is to be used: no X11, or no shared memory there.
SDL_Surface* X11FrameSurface(SDL_Window* window, bool* fresh);
// Sends that block of the surface to the window, without waiting for the server.
void X11SendFrame(const Rect& block);
// Pictures the X server holds a copy of, at their own size, for the frames whose background
// changes: it puts such a frame's plain parts on screen from its copy, with nothing to draw or
// copy here first. A few at most are held, the least recently used given up for a new one.
bool X11HoldsPicture(const Picture& picture);
// Hands the server a copy of the picture; nothing where frames do not go through shared memory.
// Only its part (picture pixels) is held: the part that frames can show.
void X11HoldPicture(const Picture& picture, const Rect& part);
// Puts part (picture pixels) of a held picture on the window with its corner at (x, y).
void X11SendPicture(const Picture& picture, const Rect& part, int x, int y);
// Sends what is buffered for the X server; nothing where there is no X connection.
void FlushX11();
// Waits for the X server's input, left milliseconds at most (without end if negative), and
// answers whether anything may have come in. Nothing where there is no X connection.
std::optional<bool> WaitOnX11(Millis left);

// ---- wayland.cpp: the window's frames in the game's own shared memory, where it is on Wayland

// Takes the window's Wayland display and surface, and the compositor's shared memory on a queue
// of the game's own. False where the window is not on Wayland or there is no wl_shm: SDL's own
// surface is used then.
bool FollowWayland(SDL_Window* window);
void StopFollowingWayland();
// Whether frames go to the compositor from the game's own buffers.
bool WaylandFrames();
// The buffer the next frame, changed where `changed` says (content pixels), is drawn in, of the
// window's size: one the compositor has released, caught up with the newest frame, or new
// (*fresh: the frame is drawn whole); *toDraw is then what to draw, the changes kept from the
// frames that found none free with the frame's own. Null where the compositor holds them all
// (*busy: the changes are kept), or the window is not shown yet.
SDL_Surface* WaylandFrameSurface(SDL_Window* window, const std::vector<Rect>& changed, bool* fresh,
                                 bool* busy, std::vector<Rect>* toDraw);
// Hands that buffer to the compositor, drawn (buffer pixels) where `drawn` says, and flushes.
void WaylandSendFrame(const std::vector<Rect>& drawn);
// While a frame is owed: waits for the compositor to release a buffer, left milliseconds at most
// (a second at most, if negative), and answers true (look at the events, and the owed frame).
// Nothing where no frame is owed.
std::optional<bool> WaitOnWayland(Millis left);

}  // namespace kv::platform
