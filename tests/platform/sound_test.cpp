#include "platform/sound.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"

namespace kv::platform {
namespace {

using Clock = std::chrono::steady_clock;
using test::Put16;
using test::Put32;

// The disk driver's device: 44100 Hz, 16-bit, stereo, written in blocks of 1024 frames.
constexpr int kRate = 44100;
constexpr std::size_t kBlockBytes = 1024 * 4;

struct Frame {
  int left;
  int right;
  bool operator==(const Frame&) const = default;
  bool Silent() const { return left == 0 && right == 0; }
};

// A PCM wave file. Samples are interleaved; 8-bit ones are unsigned, as the format has them.
std::string WaveBytes(int rate, int channels, int bits, const std::vector<int>& samples,
                      std::optional<std::uint32_t> declaredDataBytes = std::nullopt,
                      unsigned formatTag = 1) {
  const unsigned sampleBytes = static_cast<unsigned>(bits) / 8;
  std::string data;
  for (int s : samples) {
    if (sampleBytes == 1)
      data.push_back(static_cast<char>(s));
    else
      Put16(data, static_cast<unsigned>(s) & 0xFFFF);
  }
  std::string out = "RIFF";
  Put32(out, static_cast<std::uint32_t>(36 + data.size()));
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, formatTag);
  Put16(out, static_cast<unsigned>(channels));
  Put32(out, static_cast<std::uint32_t>(rate));
  Put32(out, static_cast<std::uint32_t>(rate) * static_cast<unsigned>(channels) * sampleBytes);
  Put16(out, static_cast<unsigned>(channels) * sampleBytes);
  Put16(out, static_cast<unsigned>(bits));
  out += "data";
  Put32(out, declaredDataBytes.value_or(static_cast<std::uint32_t>(data.size())));
  return out + data;
}

// A sawtooth in the device's own format that never touches zero, so that it cannot be taken
// for silence, and whose two channels differ.
std::vector<Frame> Tone(int frames, int base, int step) {
  std::vector<Frame> tone;
  for (int i = 0; i < frames; ++i) {
    const int v = base + (i * step) % 4000;
    tone.push_back({v, -v / 2 - 1});
  }
  return tone;
}

std::string DeviceWave(const std::vector<Frame>& tone) {
  std::vector<int> samples;
  for (const Frame& f : tone) {
    samples.push_back(f.left);
    samples.push_back(f.right);
  }
  return WaveBytes(kRate, 2, 16, samples);
}

// Where `part` starts in `all`, if it is there.
std::optional<std::size_t> Find(const std::vector<Frame>& all, const std::vector<Frame>& part,
                                std::size_t from = 0) {
  const auto at = std::search(all.begin() + static_cast<std::ptrdiff_t>(from), all.end(),
                              part.begin(), part.end());
  if (at == all.end()) return std::nullopt;
  return static_cast<std::size_t>(at - all.begin());
}

// The stretches of sound in what the device played, split at gaps of silence.
std::vector<std::vector<Frame>> SoundsIn(const std::vector<Frame>& played, std::size_t gap = 256) {
  std::vector<std::vector<Frame>> sounds;
  std::size_t i = 0;
  while (i < played.size()) {
    while (i < played.size() && played[i].Silent()) ++i;
    if (i == played.size()) break;
    std::size_t end = i;
    std::size_t silentRun = 0;
    for (std::size_t j = i; j < played.size() && silentRun < gap; ++j) {
      silentRun = played[j].Silent() ? silentRun + 1 : 0;
      if (!played[j].Silent()) end = j + 1;
    }
    sounds.emplace_back(played.begin() + static_cast<std::ptrdiff_t>(i),
                        played.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
  return sounds;
}

bool IsPrefixOf(const std::vector<Frame>& part, const std::vector<Frame>& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

class SoundTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    folder_ = test::MakeTempFolder();
    diskFile_ = folder_ + "/played.raw";
  }

  void TearDown() override {
    ShutdownSound();
    PauseSound(false);
    MuteSound(false);
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
    std::filesystem::remove_all(folder_);
  }

  // Sound goes to a file, by default a block every 2 ms: about eleven times as fast as it would
  // play.
  void OpenDiskDevice(const char* blockMs = "2") {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", diskFile_.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", blockMs, 1);
    InitSound();
    ASSERT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the disk device opened";
  }

  std::uintmax_t PlayedBytes() const {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(diskFile_, error);
    return error ? 0 : size;
  }

  // Lets the device write `blocks` more blocks (or waits ten seconds at most).
  void LetPlay(std::size_t blocks) const {
    const std::uintmax_t target = PlayedBytes() + blocks * kBlockBytes;
    // A busy machine may starve the device's thread for a while; nothing waits this long on an
    // idle one.
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    while (PlayedBytes() < target && Clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  static std::size_t BlocksFor(std::size_t frames) { return frames * 4 / kBlockBytes + 1; }

  // Closes the device and reads back all it played.
  std::vector<Frame> Played() {
    ShutdownSound();
    const std::string bytes = test::ReadFile(diskFile_);
    std::vector<Frame> frames;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
      auto sample = [&](std::size_t at) {
        return static_cast<int>(
            static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8)));
      };
      frames.push_back({sample(i), sample(i + 2)});
    }
    return frames;
  }

  // What a real device still held when this one closed: the last `blocks` blocks it was given.
  // A device plays behind what it is given, a block or two; the disk device writes each block
  // as it gets it, and at the pace of a real one (a block every 23 ms) its last two writes are
  // those a real device would have cut off, unheard.
  std::vector<Frame> BufferedAtClose(std::size_t blocks = 2) {
    const std::vector<Frame> played = Played();
    const std::size_t held = std::min(played.size(), blocks * kBlockBytes / 4);
    return {played.end() - static_cast<std::ptrdiff_t>(held), played.end()};
  }

  std::string Fixture(const std::string& name, const std::string& bytes) const {
    const std::string path = folder_ + "/" + name;
    test::WriteFile(path, bytes);
    return path;
  }

  // Plays and answers how many bytes the process read meanwhile (less the few that reading the
  // count costs). A sound is read once, whole, and only when it can be played: a call that read
  // more, or read a file it refuses by its size, would keep the game's tick waiting on the disk.
  static long long PlayReading(const std::string& path) {
    const long long before = BytesRead();
    PlayWave(path);
    return BytesRead() - before - kCountReading;
  }

  static long long BytesRead() {
    const std::string io = test::ReadFile("/proc/self/io");
    const std::size_t at = io.find("rchar:");
    return at == std::string::npos ? 0 : std::atoll(io.c_str() + at + 6);
  }

  static std::uintmax_t SizeOf(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
  }

  // What reading /proc/self/io itself adds to the count, at most.
  static constexpr long long kCountReading = 4096;

  std::string folder_;
  std::string diskFile_;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(SoundTest, PlaysTheWaveOnceThenSilence) {
  OpenDiskDevice();
  const std::vector<Frame> tone = Tone(kRate / 10, 1000, 37);
  const std::string path = Fixture("tone.wav", DeviceWave(tone));
  LetPlay(2);
  EXPECT_LE(PlayReading(path), static_cast<long long>(SizeOf(path)));
  LetPlay(BlocksFor(tone.size()) + 8);

  const std::vector<std::vector<Frame>> sounds = SoundsIn(Played());
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].size(), tone.size());
  EXPECT_TRUE(sounds[0] == tone) << "the samples came out changed";
}

TEST_F(SoundTest, ANewSoundCutsOffTheOld) {
  OpenDiskDevice();
  const std::vector<Frame> first = Tone(2 * kRate, 1000, 37);  // 2 s: far from done when cut
  const std::vector<Frame> second = Tone(kRate / 10, 6000, 11);
  const std::string firstPath = Fixture("first.wav", DeviceWave(first));
  const std::string secondPath = Fixture("second.wav", DeviceWave(second));
  PlayWave(firstPath);
  LetPlay(8);
  PlayWave(secondPath);
  LetPlay(BlocksFor(second.size()) + 8);

  const std::vector<Frame> played = Played();
  const std::optional<std::size_t> secondAt = Find(played, second);
  ASSERT_TRUE(secondAt) << "the second sound was not played whole";
  const auto firstAt =
      std::find_if(played.begin(), played.end(), [](Frame f) { return !f.Silent(); });
  const std::vector<Frame> beforeSwitch(firstAt,
                                        played.begin() + static_cast<std::ptrdiff_t>(*secondAt));
  EXPECT_FALSE(beforeSwitch.empty()) << "the first sound never started";
  EXPECT_LT(beforeSwitch.size(), first.size());
  EXPECT_TRUE(IsPrefixOf(beforeSwitch, first))
      << "before the switch the first sound plays from its start";
  const auto after = played.begin() + static_cast<std::ptrdiff_t>(*secondAt + second.size());
  EXPECT_TRUE(std::all_of(after, played.end(), [](Frame f) { return f.Silent(); }))
      << "the first sound came back after the second";
}

TEST_F(SoundTest, OtherFormatsPlayConverted) {
  struct Case {
    const char* name;
    int rate;
    int channels;
    int bits;
    int fileLeft;  // the file's constant sample values
    int fileRight;
    double seconds;
    int left;  // what the device must play
    int right;
  };
  const Case cases[] = {
      {"8-bit mono 22050 Hz", 22050, 1, 8, 0xC0, 0, 0.1, 16384, 16384},
      {"8-bit stereo 8000 Hz", 8000, 2, 8, 0x40, 0xE0, 0.2, -16384, 24576},
      {"16-bit stereo 48000 Hz", 48000, 2, 16, 8000, -12000, 0.1, 8000, -12000},
      {"16-bit mono 11025 Hz", 11025, 1, 16, -20000, 0, 0.15, -20000, -20000},
  };
  OpenDiskDevice();
  for (const Case& c : cases) {
    const int frames = static_cast<int>(c.rate * c.seconds);
    std::vector<int> samples;
    for (int i = 0; i < frames; ++i) {
      samples.push_back(c.fileLeft);
      if (c.channels == 2) samples.push_back(c.fileRight);
    }
    const std::string path =
        Fixture(std::string(c.name) + ".wav", WaveBytes(c.rate, c.channels, c.bits, samples));
    EXPECT_LE(PlayReading(path), static_cast<long long>(SizeOf(path))) << c.name;
    LetPlay(BlocksFor(static_cast<std::size_t>(kRate * c.seconds)) + 8);
  }

  const std::vector<std::vector<Frame>> sounds = SoundsIn(Played());
  ASSERT_EQ(sounds.size(), std::size(cases));
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const double expectedFrames = kRate * c.seconds;
    // The resampler's filter softens the edges; the body is the level in the file.
    EXPECT_GT(sounds[i].size(), 0.95 * expectedFrames);
    EXPECT_LT(sounds[i].size(), 1.05 * expectedFrames + 64);
    const auto onLevel = std::count_if(sounds[i].begin(), sounds[i].end(), [&](Frame f) {
      return std::abs(f.left - c.left) < 400 && std::abs(f.right - c.right) < 400;
    });
    EXPECT_GT(onLevel, 0.9 * expectedFrames);
  }
}

TEST_F(SoundTest, AFileThatCannotBePlayedStopsTheSoundQuietly) {
  OpenDiskDevice();
  const std::vector<Frame> tone = Tone(2 * kRate, 1000, 37);
  const std::string tonePath = Fixture("tone.wav", DeviceWave(tone));
  const std::string good = DeviceWave(Tone(100, 1000, 37));

  std::string badTag = WaveBytes(kRate, 2, 16, {1, 2, 3, 4}, std::nullopt, 0x1234);
  std::string noChannels = WaveBytes(kRate, 0, 16, {1, 2, 3, 4});
  const std::string oversized = folder_ + "/oversized.wav";
  test::WriteFile(oversized, good);
  std::filesystem::resize_file(oversized, 40u << 20);  // sparse: costs no disk
  const std::string folderPath = folder_ + "/a-folder.wav";
  std::filesystem::create_directory(folderPath);

  const std::pair<const char*, std::string> cases[] = {
      {"missing", folder_ + "/missing.wav"},
      {"empty", Fixture("empty.wav", "")},
      {"not a wave", Fixture("text.wav", "This is not a sound, just some words in a file.")},
      {"header cut short", Fixture("short.wav", good.substr(0, 30))},
      {"data length of 4 GB with no data",
       Fixture("huge.wav", WaveBytes(kRate, 2, 16, {}, 0xFFFFFFF0u))},
      {"unknown encoding", Fixture("tag.wav", badTag)},
      {"no channels", Fixture("channels.wav", noChannels)},
      {"a folder", folderPath},
      {"larger than any sound of the game", oversized},
  };
  for (const auto& [name, path] : cases) {
    PlayWave(tonePath);
    LetPlay(4);
    // None is larger than a sound of the game may be, except the one refused by its size.
    EXPECT_LE(PlayReading(path), 1 << 20) << name;
    LetPlay(6);
  }

  // Each request for the tone played a piece of it from its start, and the bad file that came
  // next ended it.
  const std::vector<std::vector<Frame>> sounds = SoundsIn(Played());
  ASSERT_EQ(sounds.size(), std::size(cases));
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    EXPECT_LT(sounds[i].size(), tone.size());
    EXPECT_TRUE(IsPrefixOf(sounds[i], tone));
  }
}

// The most address space the process has held, in kB. A peak reached earlier in the same
// process can hide a later one, never invent one; ctest runs each test on its own.
long PeakVirtualKb() {
  const std::string status = test::ReadFile("/proc/self/status");
  const std::size_t at = status.find("VmPeak:");
  return at == std::string::npos ? 0 : std::atol(status.c_str() + at + 7);
}

TEST_F(SoundTest, ATruncatedRecordingPlaysThePartThatExists) {
  OpenDiskDevice();
  const std::vector<Frame> tone = Tone(kRate / 20, 1000, 37);
  std::string bytes = DeviceWave(tone);
  // The header was written for a recording of nearly 2 GB that was never finished.
  bytes.replace(4, 4, std::string("\x14\x00\x00\x80", 4));   // RIFF: 0x7FFFFFF0 + 36
  bytes.replace(40, 4, std::string("\xF0\xFF\xFF\x7F", 4));  // data: 0x7FFFFFF0
  const std::string path = Fixture("truncated.wav", bytes);
  const long peakBefore = PeakVirtualKb();
  EXPECT_LE(PlayReading(path), static_cast<long long>(SizeOf(path)));
  // What the header declares is never reserved, not even as untouched address space.
  EXPECT_LT(PeakVirtualKb() - peakBefore, 256 * 1024);
  LetPlay(BlocksFor(tone.size()) + 8);

  const std::vector<std::vector<Frame>> sounds = SoundsIn(Played());
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_TRUE(sounds[0] == tone);
}

TEST_F(SoundTest, WithoutADeviceEveryCallIsAQuietNoOp) {
  const std::string path = Fixture("tone.wav", DeviceWave(Tone(kRate, 1000, 37)));
  testing::internal::CaptureStderr();
  PlayWave(path);  // before any start
  ShutdownSound();
  setenv("SDL_AUDIODRIVER", "nonexistent", 1);
  InitSound();
  const bool open = SDL_WasInit(SDL_INIT_AUDIO) != 0;
  const long long read = PlayReading(path);
  PlayWave(folder_ + "/missing.wav");
  ShutdownSound();
  ShutdownSound();
  PlayWave(path);  // after the end
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(open);
  EXPECT_LE(read, 0) << "the sound was read with no device to play it";
  EXPECT_EQ(said, "");

  // A device that turns up later is still used.
  OpenDiskDevice();
}

// At rest the sound playing is heard to its end, and only then do the device and the audio
// subsystem close, with their threads; awake, it plays again, and a play wakes it by itself.
TEST_F(SoundTest, RestClosesTheDeviceOnlyOnceTheSoundIsHeardOut) {
  OpenDiskDevice();
  const std::vector<Frame> tone = Tone(kRate / 2, 1000, 37);  // half a second, 45 ms on disk
  PlayWave(Fixture("tone.wav", DeviceWave(tone)));
  LetPlay(2);
  RestSound();
  RestSound();
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "closed while the sound played";
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  while (SDL_WasInit(SDL_INIT_AUDIO) != 0 && Clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the rest never closed the device";
  std::vector<std::vector<Frame>> sounds = SoundsIn(Played());
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_TRUE(sounds[0] == tone) << "the sound was cut by the rest";

  // Woken, by a call or by a play: ready at once, and the sound is heard.
  for (bool byPlay : {false, true}) {
    OpenDiskDevice();
    RestSound();
    const std::vector<Frame> next = Tone(kRate / 10, 6000, 11);
    const std::string path = Fixture("next.wav", DeviceWave(next));
    while (SDL_WasInit(SDL_INIT_AUDIO) != 0 && Clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "a quiet device stayed open at rest";
    if (!byPlay) {
      WakeSound();
      EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "not ready once woken";
    }
    PlayWave(path);
    LetPlay(BlocksFor(next.size()) + 8);
    sounds = SoundsIn(Played());
    ASSERT_EQ(sounds.size(), 1u) << (byPlay ? "by a play" : "by a call");
    EXPECT_TRUE(sounds[0] == next);
  }

  // A sound held by a pause is not heard: the rest closes the device at once, and once the game
  // wakes and goes on, the sound goes on from where it was.
  OpenDiskDevice();
  const std::vector<Frame> held = Tone(kRate / 2, 2000, 23);
  PlayWave(Fixture("held.wav", DeviceWave(held)));
  LetPlay(4);
  PauseSound(true);
  RestSound();
  while (SDL_WasInit(SDL_INIT_AUDIO) != 0 && Clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "a paused sound kept the device open at rest";
  PauseSound(false);
  LetPlay(BlocksFor(held.size()) + 8);
  sounds = SoundsIn(Played());  // the device's file begins again when it opens again
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_LT(sounds[0].size(), held.size());
  EXPECT_TRUE(std::equal(sounds[0].begin(), sounds[0].end(),
                         held.end() - static_cast<std::ptrdiff_t>(sounds[0].size())))
      << "after the rest the paused sound goes on from where it was";
}

// M while paused, with the device closed at rest: the device opens again for the change, still
// paused, and nothing of the held sound comes out until the pause ends.
TEST_F(SoundTest, MuteWhilePausedAtRestPlaysNothing) {
  OpenDiskDevice();
  MuteSound(true);  // M then turns it on
  const std::vector<Frame> held = Tone(kRate / 2, 2000, 23);
  PlayWave(Fixture("held.wav", DeviceWave(held)));
  LetPlay(4);
  PauseSound(true);
  RestSound();
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  while (SDL_WasInit(SDL_INIT_AUDIO) != 0 && Clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "a paused sound kept the device open at rest";
  for (bool on : {false, true}) {
    MuteSound(on);
    ASSERT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the change did not wake the device";
    LetPlay(BlocksFor(held.size()) + 8);  // long enough for all of it to come out
  }
  EXPECT_TRUE(SoundsIn(Played()).empty()) << "M played the paused sound";
}

// The rest closes the device only once the sound's last blocks have left it: what the device
// still held when it closed is silence, and the whole sound went before it.
TEST_F(SoundTest, TheRestWaitsForTheDevicesLastBlocksBeforeClosingIt) {
  OpenDiskDevice("23");
  const std::vector<Frame> tone = Tone(kRate / 10, 3000, 29);
  PlayWave(Fixture("end.wav", DeviceWave(tone)));
  RestSound();
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  while (SDL_WasInit(SDL_INIT_AUDIO) != 0 && Clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the rest never closed the device";
  const std::vector<Frame> held = BufferedAtClose();
  const auto sounding =
      std::count_if(held.begin(), held.end(), [](Frame f) { return !f.Silent(); });
  EXPECT_EQ(sounding, 0) << "the device was closed with the sound's end still in it, unheard";
  const std::vector<std::vector<Frame>> sounds = SoundsIn(Played());
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_TRUE(sounds[0] == tone);
}

TEST_F(SoundTest, APauseHoldsTheSoundWhereItIsAndGoingOnPlaysTheRest) {
  OpenDiskDevice();
  const std::vector<Frame> tone = Tone(kRate / 2, 1000, 37);
  PlayWave(Fixture("tone.wav", DeviceWave(tone)));
  LetPlay(4);
  PauseSound(true);
  LetPlay(30);  // the device goes on, with silence
  PauseSound(false);
  LetPlay(BlocksFor(tone.size()) + 8);

  const std::vector<std::vector<Frame>> sounds = SoundsIn(Played());
  ASSERT_EQ(sounds.size(), 2u) << "the pause made no gap, or the sound stopped";
  EXPECT_LT(sounds[0].size(), tone.size());
  std::vector<Frame> joined = sounds[0];
  joined.insert(joined.end(), sounds[1].begin(), sounds[1].end());
  EXPECT_TRUE(joined == tone) << "after the pause the sound goes on from where it was, to its end";
}

TEST_F(SoundTest, MutedTheSoundsPlayOutTheirTimeUnheard) {
  // Started muted and heard later: only its end comes out, at the time it would have.
  OpenDiskDevice();
  MuteSound(true);
  const std::vector<Frame> tone = Tone(kRate / 2, 1000, 37);
  PlayWave(Fixture("tone.wav", DeviceWave(tone)));
  LetPlay(4);
  MuteSound(false);
  LetPlay(BlocksFor(tone.size()) + 8);
  std::vector<std::vector<Frame>> sounds = SoundsIn(Played());
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_LT(sounds[0].size(), tone.size()) << "the muted part was held back, not passed";
  EXPECT_TRUE(std::equal(sounds[0].begin(), sounds[0].end(),
                         tone.end() - static_cast<std::ptrdiff_t>(sounds[0].size())))
      << "what is heard is the rest of the sound";

  // A sound that ends while muted is over: nothing of it comes after.
  OpenDiskDevice();
  MuteSound(true);
  const std::vector<Frame> shortTone = Tone(kRate / 20, 3000, 11);
  PlayWave(Fixture("short.wav", DeviceWave(shortTone)));
  LetPlay(BlocksFor(shortTone.size()) + 8);
  MuteSound(false);
  LetPlay(16);
  sounds = SoundsIn(Played());
  EXPECT_TRUE(sounds.empty());
}

}  // namespace
}  // namespace kv::platform
