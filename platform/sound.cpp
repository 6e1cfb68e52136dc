#include "platform/sound.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/handles.h"

namespace kv::platform {

namespace {

// The game's sounds are short effects. Anything much larger is not one of them, and a bound
// here keeps a damaged file from costing the game its memory.
constexpr std::size_t kMaxWaveFileBytes = 32u << 20;
constexpr long long kMaxPlayBytes = 64LL << 20;  // about six minutes at the device's format

bool audioStarted = false;
SDL_AudioDeviceID device = 0;
SDL_AudioSpec deviceFormat{};

// The sound now playing, in the device's format. Guarded by the device lock: the callback runs
// on SDL's audio thread.
std::vector<Uint8> playing;
std::size_t position = 0;
int silentFills = 0;       // callbacks of silence alone since the sound ended
bool muted = false;        // also guarded by the device lock
bool soundPaused = false;  // set while there is no device too, and taken when it opens

void Fill(void*, Uint8* stream, int length) {
  const auto wanted = static_cast<std::size_t>(length);
  const std::size_t left = playing.size() - position;
  const std::size_t n = left < wanted ? left : wanted;
  if (n > 0) {
    if (muted) {
      std::memset(stream, deviceFormat.silence, n);  // the sound's time passes, unheard
    } else {
      std::memcpy(stream, playing.data() + position, n);
    }
    position += n;
  }
  if (n < wanted) std::memset(stream + n, deviceFormat.silence, wanted - n);
  if (n == 0 && silentFills < 1000) ++silentFills;
}

void SwapIn(std::vector<Uint8>&& sound) {
  SDL_LockAudioDevice(device);
  playing.swap(sound);
  position = 0;
  silentFills = 0;
  SDL_UnlockAudioDevice(device);
  // The old sound, now in `sound`, is freed here, outside the lock.
}

std::uint32_t Get32(const std::vector<Uint8>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void Put32(std::vector<Uint8>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<Uint8>(v >> (8 * i));
}

// SDL's reader allocates what a chunk header declares before it reads. A header that declares
// more than the file holds is cut to what is there, so a damaged length costs nothing and a
// truncated recording plays the part that exists.
bool ClampChunkSizes(std::vector<Uint8>& file) {
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
      std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
    return false;
  }
  if (Get32(file, 4) > file.size() - 8) Put32(file, 4, static_cast<std::uint32_t>(file.size() - 8));
  std::size_t at = 12;
  while (at + 8 <= file.size()) {
    const std::size_t room = file.size() - at - 8;
    const std::uint32_t length = Get32(file, at + 4);
    if (length > room) {
      Put32(file, at + 4, static_cast<std::uint32_t>(room));
      break;
    }
    at += 8 + length + (length & 1);
  }
  return true;
}

int FrameBytes(SDL_AudioFormat format, int channels) {
  return static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
}

// The file's sound in the device's format; empty if it cannot be played.
std::vector<Uint8> LoadForDevice(const std::string& path) {
  std::vector<Uint8> file;
  if (ReadWholeFile(path, kMaxWaveFileBytes, file) != 0 || !ClampChunkSizes(file)) return {};

  SDL_AudioSpec wave{};
  Uint8* loaded = nullptr;
  Uint32 length = 0;
  SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
  // The loader closes rw itself (its second argument), whatever it answers.
  if (rw == nullptr || SDL_LoadWAV_RW(rw, 1, &wave, &loaded, &length) == nullptr) {
    SDL_ClearError();
    return {};
  }
  const WavPtr samples(loaded);
  std::vector<Uint8> out;
  const int inFrame = FrameBytes(wave.format, wave.channels);
  const int outFrame = FrameBytes(deviceFormat.format, deviceFormat.channels);
  const long long frames = inFrame > 0 ? length / inFrame : 0;
  const long long expected =
      wave.freq > 0 ? frames * deviceFormat.freq / wave.freq * outFrame : kMaxPlayBytes + 1;
  if (frames > 0 && expected <= kMaxPlayBytes) {
    // SDL's audio stream keeps back the resampler's last stretch even when flushed; a
    // conversion of the whole sound at once gives all of it.
    SDL_AudioCVT cvt;
    const int built =
        SDL_BuildAudioCVT(&cvt, wave.format, wave.channels, wave.freq, deviceFormat.format,
                          deviceFormat.channels, deviceFormat.freq);
    const auto bytes = static_cast<std::size_t>(frames * inFrame);
    if (built == 0) {
      out.assign(samples.get(), samples.get() + bytes);
    } else if (built > 0) {
      out.resize(bytes * static_cast<std::size_t>(cvt.len_mult));
      std::memcpy(out.data(), samples.get(), bytes);
      cvt.buf = out.data();
      cvt.len = static_cast<int>(bytes);
      if (SDL_ConvertAudio(&cvt) == 0) {
        out.resize(static_cast<std::size_t>(cvt.len_cvt) / outFrame * outFrame);
        out.shrink_to_fit();
      } else {
        out.clear();
      }
    }
  }
  SDL_ClearError();
  return out;
}

void Quiet(const char*, int, const char*, int, const char*, ...) {}

// SDL loads the ALSA library itself, and ALSA writes its complaints (no sound card, say) straight
// to stderr. A handler set on the same library, before SDL opens it, keeps them quiet. The handle
// stays open for the program's life so that the handler stays in place.
void SilenceAlsa() {
  static void* const alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (void* set = dlsym(alsa, "snd_lib_error_set_handler")) {
    reinterpret_cast<int (*)(Handler)>(set)(&Quiet);
  }
}

}  // namespace

void InitSound() {
  if (audioStarted) return;
  SilenceAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SDL_ClearError();
    return;
  }
  audioStarted = true;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = Fill;
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &deviceFormat,
                               SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device == 0) {
    // No sound card: the game plays on in silence. The subsystem stays up, idle, until
    // ShutdownSound: shutting it down now would wait for SDL's ALSA hot-plug thread, which sleeps
    // in steps of 100 ms, and hold up the first frame by as much.
    SDL_ClearError();
    return;
  }
  SDL_PauseAudioDevice(device, soundPaused ? 1 : 0);
}

void PlayWave(const std::string& path) {
  WakeSound();
  if (device == 0) return;
  // An unplayable file still replaces what was playing: the sound asked for now is silence.
  SwapIn(LoadForDevice(path));
}

void StopWave() {
  WakeSound();
  if (device == 0) return;
  SwapIn({});
}

namespace {
bool EndRest();  // with the rest, below
}  // namespace

void ShutdownSound() {
  EndRest();
  if (device != 0) {
    SDL_CloseAudioDevice(device);
    device = 0;
  }
  std::vector<Uint8>().swap(playing);
  position = 0;
  if (audioStarted) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted = false;
  }
}

namespace {

// The rest: a thread waits for the sound to be heard out, then closes the device and the audio
// subsystem. While it runs, it alone touches SDL's audio and the state above.
std::thread quieting;
std::mutex restLock;
std::condition_variable restCalledOff;
bool resting = false;     // RestSound called, WakeSound not yet
bool wakeCalled = false;  // guarded by restLock
bool quitToRest = false;  // the audio subsystem was up, and the rest shut it down

// Milliseconds until the sound's end has left the device, two buffers of silence after it; 0 once
// it has.
int LeftToHear() {
  SDL_LockAudioDevice(device);
  const std::size_t left = playing.size() - position;
  const int fills = silentFills;
  SDL_UnlockAudioDevice(device);
  if (soundPaused || (left == 0 && fills >= 2)) return 0;  // paused, nothing is heard
  const long long perSecond =
      static_cast<long long>(FrameBytes(deviceFormat.format, deviceFormat.channels)) *
      deviceFormat.freq;
  const int buffer = deviceFormat.freq > 0 ? deviceFormat.samples * 1000 / deviceFormat.freq : 0;
  return static_cast<int>(perSecond > 0 ? static_cast<long long>(left) * 1000 / perSecond : 0) +
         (fills < 2 ? 2 - fills : 0) * buffer + 1;
}

void Quieten() {
  {
    std::unique_lock<std::mutex> lock(restLock);
    for (int left = device != 0 ? LeftToHear() : 0; !wakeCalled && left > 0; left = LeftToHear())
      restCalledOff.wait_for(lock, std::chrono::milliseconds(left));
    if (wakeCalled) return;
  }
  // What is left of a paused sound is kept, to go on from where it was once the device is back.
  if (device != 0) SDL_CloseAudioDevice(device);
  device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioStarted = false;
  quitToRest = true;
}

}  // namespace

void RestSound() {
  if (resting || !audioStarted) return;
  resting = true;
  wakeCalled = false;
  quieting = std::thread(Quieten);
}

namespace {

// Ends the rest; answers whether it had shut the audio down.
bool EndRest() {
  if (!resting) return false;
  {
    const std::lock_guard<std::mutex> lock(restLock);
    wakeCalled = true;
  }
  restCalledOff.notify_all();
  quieting.join();
  resting = false;
  return std::exchange(quitToRest, false);
}

}  // namespace

void WakeSound() {
  const SDL_AudioSpec was = deviceFormat;
  if (!EndRest()) return;
  InitSound();
  // A device of another format cannot go on with a kept sound.
  if (device != 0 && (was.freq != deviceFormat.freq || was.format != deviceFormat.format ||
                      was.channels != deviceFormat.channels)) {
    SwapIn({});
  }
}

void PauseSound(bool paused) {
  WakeSound();
  soundPaused = paused;
  if (device != 0) SDL_PauseAudioDevice(device, paused ? 1 : 0);
}

void MuteSound(bool on) {
  WakeSound();
  if (device != 0) SDL_LockAudioDevice(device);
  muted = on;
  if (device != 0) SDL_UnlockAudioDevice(device);
}

}  // namespace kv::platform
