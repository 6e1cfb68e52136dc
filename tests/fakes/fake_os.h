// The tests' stand-in for what the system gives: scripted random draws and clock, a recorder for
// sounds and frames, a program folder of the test's choosing, and a failure report that exits.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/raster.h"
#include "platform/timer.h"

namespace kv::fake {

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
  // The window holds every background picture and puts a new one's plain parts itself, as an X
  // server holding it does; what it put there waits for the buffer to catch up.
  bool holdsPictures = false;
  std::vector<platform::Rect> plainOwed;
  int catchUps = 0;           // every CatchUpFrame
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
};

extern Os os;

// Whether the device now plays a sound that is heard: open, holding one, neither paused nor muted.
inline bool SoundHeard() {
  return os.soundOpen && !os.soundHeld.empty() && !os.soundPaused && !os.soundMuted;
}

// Back to a fresh fake system.
void Reset();

}  // namespace kv::fake
