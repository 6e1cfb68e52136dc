// The fake system's sound: a recorder of what was played and stopped, over a device that opens,
// rests and wakes as the real one does.
#include "fakes/fake_os.h"
#include "platform/sound.h"

namespace kv::platform {

using fake::os;

void InitSound() { os.soundOpen = true; }
void PlayWave(const std::string& path) {
  WakeSound();
  os.played.push_back(path);
  os.soundHeld = path;
}
void StopWave() {
  WakeSound();
  ++os.soundsStopped;
  os.soundHeld.clear();
}
void ShutdownSound() {
  os.soundOpen = false;
  os.soundClosedAtRest = false;
  os.soundResting = false;
}
void RestSound() {
  if (os.soundResting || !os.soundOpen) return;
  os.soundResting = true;
  // A sound that is playing is heard out first; the fake's has no length, so only a held or a
  // stopped one lets the device close at once.
  if (os.soundPaused || os.soundHeld.empty()) {
    os.soundOpen = false;
    os.soundClosedAtRest = true;
  }
}
void WakeSound() {
  os.soundResting = false;
  if (os.soundClosedAtRest) os.soundOpen = true;
  os.soundClosedAtRest = false;
}
void PauseSound(bool paused) {
  WakeSound();
  os.soundPaused = paused;
}
void MuteSound(bool muted) {
  WakeSound();
  os.soundMuted = muted;
}

}  // namespace kv::platform
