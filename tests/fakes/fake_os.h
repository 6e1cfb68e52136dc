// The tests' stand-in for what the system gives: scripted random draws and clock, a recorder for
// sounds and frames, a program folder of the test's choosing, and a failure report that exits.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/buffers.h"
#include "platform/held.h"
#include "platform/pad.h"
#include "platform/pump.h"
#include "platform/raster.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace kv::fake {

// A compositor that reads the window's frames from buffers of the game's own, as on Wayland, and
// releases each releaseAfter ms after its commit by the fake clock. A frame that finds every
// buffer held is skipped, and its changes go with the next one (platform/buffers.h).
struct Compositor {
  int buffers = 0;  // none: frames go straight to the screen
  platform::Millis releaseAfter = 25;
  platform::BufferBook book;
  std::vector<platform::Image> memory;     // the buffers' pixels, of the content's size
  std::vector<platform::Millis> heldTill;  // by buffer: when the compositor releases it
  std::vector<platform::Millis> commits;   // when each frame was given to it
  int skipped = 0;
  int stale = 0;  // frames given whose buffer was not the content they were drawn from
};

struct Os {
  std::string programFolder = "/nonexistent";
  float timeOfDay = 0.0f;
  platform::Millis monotonic = 0;
  std::deque<float> draws;     // the next answers of Rnd, in order
  float drawWhenEmpty = 0.5f;  // answered once the script runs out
  // Instead of the script: the real generator's draws from the last seed, so that a replay's
  // recorded seeds give the recorded draws.
  bool drawsFromSeed = false;
  int drawsTaken = 0;
  std::vector<float> seeds;         // every Randomize, in order
  std::vector<std::string> played;  // every PlayWave path, in order
  int framesShown = 0;              // every ShowFrame: one a present
  int framesSent = 0;               // those that changed a pixel on screen
  platform::Image screen;           // what the window shows, composed as the real one composes it
  Compositor compositor;
  // The window holds every background picture and puts a new one's plain parts itself, as an X
  // server holding it does; what it put there waits for the buffer to catch up.
  bool holdsPictures = false;
  std::vector<platform::Rect> plainOwed;
  // Or, as an X server does, it holds a few (platform/held.h): a new background is handed over
  // once its first frame has gone, and only a held one puts a frame's plain parts.
  bool serverPictures = false;
  platform::HeldPictures held;
  std::vector<platform::Picture> newBackgrounds;  // every frame's new background, in order
  int pictureUploads = 0;                         // every picture handed to the server
  int catchUps = 0;                               // every CatchUpFrame
  int plainMismatches = 0;    // pixels the buffer caught up with that differ from the screen's
  int soundsStopped = 0;      // every StopWave
  bool soundResting = false;  // RestSound, and no WakeSound since
  bool soundPaused = false;   // the last PauseSound
  bool soundMuted = false;    // the last MuteSound
  // The device, as the real one behaves: InitSound opens it; at rest it closes once nothing is
  // left to be heard (at once while paused), and waking opens it again, still paused if it was.
  // It holds the sound last played, until a stop; the sound goes on where it was once heard.
  bool soundOpen = false;
  bool soundClosedAtRest = false;
  std::string soundHeld;
  bool fullScreen = false;
  bool wholeOnly = false;  // the window was opened for whole factors only
  bool windowOpen = false;
  int panelsShown = 0;    // every ShowPanel
  platform::Image panel;  // the panel over the frame now; empty for none
  platform::Rect panelAt;
  std::string title;                     // the last title the window was given
  std::string programName, reportTitle;  // the failure report's names, as given
  bool quitAsked = false;                // QuitAsked's answer
  int stopSignal = 0;                    // StopSignal's answer
  // The pads: whether StartPads has been called (and StopPads not since), the pads connected, by
  // id, with the buttons each holds, and the last time WakeAt asked for.
  bool padsStarted = false;
  struct Pad {
    int id;
    std::vector<platform::Button> down;
  };
  std::vector<Pad> pads;
  std::optional<platform::Millis> wakeAt;
  // The real pump's loop run on this clock (PumpWaits below) until pumpUntil: every sleep or wait
  // that ended before then, each moving the clock on to its end, and whether one had no end.
  platform::Millis pumpUntil = 0;
  int pumpWakes = 0;
  bool pumpWaitedForever = false;
};

extern Os os;

// Whether the device now plays a sound that is heard: open, holding one, neither paused nor muted.
inline bool SoundHeard() {
  return os.soundOpen && !os.soundHeld.empty() && !os.soundPaused && !os.soundMuted;
}

// Back to a fresh fake system.
void Reset();

// The fake pads, as SDL and the event pump report them: each call answers the event the window
// would get, or none where the pump would give none (a pad not connected, or not yet started; a
// button already down pressed again).
std::optional<platform::Event> PlugPad(int id);
std::optional<platform::Event> UnplugPad(int id);
std::optional<platform::Event> PadButton(int id, platform::Button button, bool down);
// What the pump's loop waits on, scripted: no event ever comes from the display, and a sleep or a
// wait with an end moves the clock to that end. A wait with no end, or one that ends at
// pumpUntil or after it, has the pump answer a close.
const platform::PumpWaits& PumpWaits();

}  // namespace kv::fake
