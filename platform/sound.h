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

// A game at rest: once what plays has been heard out, the device closes and the audio subsystem
// with it, so that no thread of SDL's keeps waking (a paused device's thread loops on, and ALSA's
// device watch wakes ten times a second). The closing waits on a thread of its own, and the game
// goes on answering its window meanwhile. WakeSound makes it all ready again at once; PlayWave
// and StopWave wake it themselves. Neither does anything before InitSound.
void RestSound();
void WakeSound();

}  // namespace kv::platform
