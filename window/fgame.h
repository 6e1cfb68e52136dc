// The game window: its display, back buffer and sprite holders, its three timers, and the
// wiring of its start and of the timers' ticks to the game.
#pragma once

#include <array>

#include "platform/raster.h"
#include "platform/timer.h"

namespace kv::fGame {

constexpr int kClientWidth = 800;
constexpr int kClientHeight = 600;
constexpr int kShowEdge = 2;  // the display's sunken edge
constexpr int kBufferWidth = 900;
constexpr int kBufferHeight = 776;
constexpr int kSpriteSlots = 15;

extern platform::Surface pShow;    // on screen: 800 x 600 with its edge, drawing area 796 x 596
extern platform::Surface pBuffer;  // never on screen
extern std::array<platform::Surface, kSpriteSlots> pMask;
extern std::array<platform::Surface, kSpriteSlots> pPicture;

// The timers, named as the layout names them.
extern platform::TimerId main;    // 10 ms, running from the start
extern platform::TimerId Timer1;  // 1000 ms, the steam
extern platform::TimerId Timer2;  // 500 ms, the whisk

// Brings the surfaces and timers into their starting states (the window itself is not opened).
void Create();

void StartTimer(platform::TimerId timer);

// Runs what a timer's tick runs: `main` the game tick, Timer1 the steam's end, Timer2 the whisk's.
void OnTimer(platform::TimerId timer);

// Something new was copied into pShow: the window shows it at its next repaint.
void Invalidate();
long long FramesShown();  // how often pShow has changed since Create

// Closes the window, which ends the program: the timers stop and no game procedure runs again.
void Close();
bool Closed();

// The whole program: window, start-up, event loop. Answers the exit status.
int Run();

}  // namespace kv::fGame
