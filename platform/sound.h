// A one-at-a-time wave player: a play returns at once and a new sound cuts off the old one.
// Without an audio device, or with a file that cannot be played, it plays nothing, quietly.
#pragma once

#include <string>

namespace kv::platform {

void InitSound();
void PlayWave(const std::string& path);
// Silence: the sound playing, if any, stops.
void StopWave();
void ShutdownSound();

// A pause: the sound playing holds where it is, and goes on from there when the pause ends.
void PauseSound(bool paused);
// Muted, the sounds still start, play out their time and end, but only silence is heard.
void MuteSound(bool muted);

}  // namespace kv::platform
