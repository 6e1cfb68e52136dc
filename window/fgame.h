// The game window: its display, back buffer and sprite holders, its three timers, the events
// they raise for the program to run, and presenting what it is given (frames, the title, a
// panel).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/raster.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "window/panel.h"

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

// The window's three timers. `main` is the main tick, every 10 ms, running from the start.
extern platform::TimerId main;
extern platform::TimerId Timer1;  // 1000 ms, the steam
extern platform::TimerId Timer2;  // 500 ms, the whisk

// How the window is to open and run.
struct Look {
  const char* program = "program";  // the executable's name, which begins its lines on stderr
  const char* title = "";           // the window's first title, and the failure report's
  const char* appId = nullptr;      // the desktop entry's id
  int scale = 1;                    // the window at scale x 800 x 600
  int speed = 100;                  // the timers' clock at this percent of real time, 10-100
  bool fullscreen = false;
  bool integerScale = false;  // full screen by whole factors only
  bool framesRest = true;     // a lost game's held frame rests the timers (not in a replay)
};

// Before the first event: how the window is to run. It also gives the failure report the
// program's names.
void Configure(const Look& look);

// What the window asks the program to run, one at a time: each tick is named after its timer.
enum class Event {
  Load,     // once, before the window is first shown
  main,     // a tick of `main`
  Timer1,   // a tick of Timer1
  Timer2,   // a tick of Timer2
  NewGame,  // the window's part of a new game is done; the game's next
  Closed,   // the window has closed: nothing more is to run
};

// The program's part of the event wiring, given once before the first event:
// - between: before each wait, what the program has to run without one (a replay's next event),
//   if anything;
// - answer: what the program makes of one of the platform's events: an event to run, or none
//   when it has answered it itself.
// - tickSeed and keyAnswer: what the rules read of the world, a main tick's random seed and a
//   key's answer to a poll (a replay gives the recorded ones).
// Without them a tick is its timer's event, the close box closes the window, the seed is the time
// of day and a key answers from the keyboard.
struct Program {
  std::optional<Event> (*between)() = nullptr;
  std::optional<Event> (*answer)(const platform::Event& event) = nullptr;
  float (*tickSeed)() = nullptr;
  bool (*keyAnswer)(platform::Key key) = nullptr;
};
void Drive(const Program& program);

// A main tick's random seed, called once at the start of every main tick.
float TickSeed();
// Whether the key is down or was pressed since its last poll.
bool KeyAnswer(platform::Key key);

// One of the platform's events, as the window wires it: the answer of the program's part.
std::optional<Event> Answer(const platform::Event& event);

// The next event. The first call opens the window, not yet shown, and answers Load; the next one
// shows it; from then on each call waits for what the program answers with an event.
Event NextEvent();

// Brings the surfaces and timers into their starting states, the timers' clock at the look's
// speed (the window itself is not opened), and forgets what the last run left.
void Create();
// How many times Create has made the surfaces: what was drawn before belongs to older ones.
unsigned SurfacesMade();

// The event that a tick of the timer raises.
Event TickOf(platform::TimerId timer);
void StartTimer(platform::TimerId timer);

// A lost game's frame, its last, is on screen. Until a steam tick, or a whisk tick while the whisk
// shows, every main tick would draw it again alike: those ticks rest, unseen, and the game with
// them; each kept timer tick is followed by the main tick that shows what it changed. Until the
// timers start again (a new game) or are made anew.
void FrameHolds(bool whiskShown);

// A new frame is on the back buffer: the display shows its top-left block in its drawing area
// (inside pShow's edge), on screen at once, without waiting for the screen's refresh. Only the
// buffer's rectangles in changed are new; with none, nothing is sent.
// A frame with a new background picture names it. Its plain parts (the buffer's rectangles that
// show nothing but the picture) may go on screen first, from the window's own copy of the
// picture: where ShowBackdrop answers true, the ShowDisplay that follows leaves them out, and
// CatchUpDisplay follows once the buffer holds them too (platform/video.h).
void ShowDisplay(const std::vector<platform::Rect>& changed,
                 const platform::Picture& newBackground = nullptr);
bool ShowBackdrop(const platform::Backdrop& backdrop);
void CatchUpDisplay();

// The window's title; the same again sends nothing. Before the window opens, it opens with it.
void SetTitle(const std::string& title);
// The panel over the frame, placed on the display as asked; none for no lines. The same lines in
// the same place again draw nothing.
void ShowPanel(const std::vector<PanelLine>& lines, Place place = Place::Centre);

// Full screen, or back to the window.
void SetFullScreen(bool on);
bool FullScreen();

// The game's own close, Escape in play: asked now, and answered by the program once the event
// that asked has run (in a replay it ends the replay). Taking it forgets it.
void Close();
bool TakeCloseAsked();

// Closes the window, which ends the program: the timers stop, and the next event is Closed.
void CloseWindow();
bool Closed();

}  // namespace kv::fGame
