// The game window: its display, back buffer and sprite holders, its three timers, and the events
// they raise for the program to run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/raster.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "window/pad.h"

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

// How the player asked the window to run, from the command line.
struct Settings {
  int scale = 1;    // the window at scale x 800 x 600
  int speed = 100;  // the timers' clock at this percent of real time, 10-100
  bool fullscreen = false;
  bool paused = false;          // hold the game after its first tick, until P
  bool pauseUnfocused = false;  // also hold it while the window has no keyboard focus
  bool mute = false;            // the sound off: M turns it on and off
  bool integerScale = false;    // full screen by whole factors only
  bool pad = true;              // the pads play too, from the first frame on
  pads::Layout padLayout = pads::DefaultLayout();
};
extern Settings settings;

// Before the first event: how the window is to run. It also gives the failure report the
// program's names.
void Configure(const Settings& wanted);

// What the window asks the program to run, one at a time.
enum class Event {
  Load,        // once, before the window is first shown
  MainTick,    // a tick of `main`
  Timer1Tick,  // a tick of Timer1
  Timer2Tick,  // a tick of Timer2
  NewGame,     // F2: the window's part is done (timers, keys, sound, pause, title); the game's next
  SettingChanged,  // F11 or M: settings holds the player's new choice, for the program to keep
  Closed,          // the window has closed: nothing more is to run
};

// The next event. The first call opens the window, not yet shown, and answers Load; the next one
// shows it; from then on each call waits for a timer's tick, a new game, or the close box.
Event NextEvent();

// What the window makes of one of the platform's events: an event for the program to run, or
// none when the window has answered it itself (a pause, a focus change, a key that is no
// command). The keys that command the window rather than play the game: F2 a new game, P or
// Pause the pause, F11 or Alt+Enter full screen, Ctrl+Q closes the window; and a pad's Back, Start
// and the two held together (window/pad.h).
std::optional<Event> Answer(const platform::Event& event);

// Brings the surfaces and timers into their starting states, the timers' clock at the speed of
// the settings (the window itself is not opened).
void Create();
// How many times Create has made the surfaces: what was drawn before belongs to older ones.
unsigned SurfacesMade();

// The game is lost: the title says so, until a new game.
void GameLost();
// A lost game's frame, its last, is on screen. Until a steam tick, or a whisk tick while the whisk
// shows, every main tick would draw it again alike: those ticks rest, unseen, and the game with
// them; each kept timer tick is followed by the main tick that shows what it changed.
void FrameHolds(bool whiskShown);
// Paused, or lost with its frame holding: no tick that runs can change what is seen or heard.
bool Resting();
// The game was lost with this score, fixed on the tick that lost it: the best scores take it
// (unless in a replay), and the title after the loss names it.
void GameOver(std::int32_t points, int level, std::int64_t ticks);

// In a replay, the demo's next event that the clock has let through, if any: a main tick of the
// clock lets the demo's events through up to its next main tick.
std::optional<Event> Replayed();

// Why the game is being lost, as the rules find it during the tick (the last of a tick counts):
// full screen, having no title, shows it with the loss.
enum class Loss { TooHot, TooCold, WaterOut };
void LostTo(Loss cause);
// The lost game's cause; none while the game goes on.
std::optional<Loss> LossCause();

// P: paused, or going again. While paused the timers' clock stands still and the title says so.
void TogglePause();
bool Paused();

// M: the sound off, or on again. Muted, the sounds play out their time unheard and the title
// says so. The player's latest choice stays in settings.mute, as F11's in settings.fullscreen.
void ToggleMute();
bool Muted();

// The event that a tick of the timer raises.
Event TickOf(platform::TimerId timer);

void StartTimer(platform::TimerId timer);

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

// Closes the window, which ends the program: the timers stop, and the next event is Closed. In a
// replay, the game's close (Escape in the recorded run) ends the replay instead.
void Close();
bool Closed();

}  // namespace kv::fGame
