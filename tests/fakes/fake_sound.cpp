// The fake system's sound: a recorder of what was played and stopped.
#include "fakes/fake_os.h"
#include "platform/sound.h"

namespace kv::platform {

using fake::os;

void InitSound() {}
void PlayWave(const std::string& path) { os.played.push_back(path); }
void StopWave() { ++os.soundsStopped; }
void ShutdownSound() {}
void RestSound() { os.soundResting = true; }
void WakeSound() { os.soundResting = false; }
void PauseSound(bool paused) { os.soundPaused = paused; }
void MuteSound(bool muted) { os.soundMuted = muted; }

}  // namespace kv::platform
