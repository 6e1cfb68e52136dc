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

}  // namespace kv::platform
