// The game window: its display, back buffer and sprite holders, its three timers, and the events
// they raise for the program to run.
#pragma once

#include <array>
#include <vector>

#include "platform/raster.h"
#include "platform/timer.h"

namespace kv::fGame {

constexpr int kClientWidth = 800;
constexpr int kClientHeight = 600;
constexpr int kShowEdge = 2;  // the display's sunken edge
constexpr int kBufferWidth = 900;
constexpr int kBufferHeight = 776;
constexpr int kSpriteSlots = 15;

// On screen: 800 x 600 with its edge, drawing area 796 x 596. Its image holds the edge; what the
// drawing area shows comes straight from the back buffer.
extern platform::Surface pShow;
extern platform::Surface pBuffer;           // never on screen
extern platform::DrawState pBufferDrawing;  // the back buffer's font, pen and drawing scale
extern std::array<platform::Surface, kSpriteSlots> pMask;
extern std::array<platform::Surface, kSpriteSlots> pPicture;

// The timers, named as the layout names them.
extern platform::TimerId main;    // 10 ms, running from the start
extern platform::TimerId Timer1;  // 1000 ms, the steam
extern platform::TimerId Timer2;  // 500 ms, the whisk

// What the window asks the program to run, one at a time.
enum class Event {
  Load,        // once, before the window is first shown
  MainTick,    // a tick of `main`
  Timer1Tick,  // a tick of Timer1
  Timer2Tick,  // a tick of Timer2
  Closed,      // the window has closed: nothing more is to run
};

// The next event. The first call opens the window, not yet shown, and answers Load; the next one
// shows it; from then on each call waits for a timer's tick or the close box.
Event NextEvent();

// Brings the surfaces and timers into their starting states (the window itself is not opened).
void Create();
// How many times Create has made the surfaces: what was drawn before belongs to older ones.
unsigned SurfacesMade();

// The event that a tick of the timer raises.
Event TickOf(platform::TimerId timer);

void StartTimer(platform::TimerId timer);

// A new frame is on the back buffer: the display shows its top-left block in its drawing area
// (inside pShow's edge), on screen at once, without waiting for the screen's refresh. Only the
// buffer's rectangles in changed are new; with none, nothing is sent.
void ShowDisplay(const std::vector<platform::Rect>& changed);

// Closes the window, which ends the program: the timers stop, and the next event is Closed.
void Close();
bool Closed();

}  // namespace kv::fGame
