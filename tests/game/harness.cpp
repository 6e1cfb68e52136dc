/*
 * Gives tests a whole game on a fake clock. SetUp writes plain one-colour pictures to a temporary
 * folder and boots from it; Step then moves the clock a millisecond and hands each due timer's
 * event to play::Handle. Tick and RunFor repeat Step, by main ticks or by milliseconds, while Send
 * passes keys and window events through the same fGame::Answer without moving the clock. The three
 * tick lists record when each timer's event was handled, and Tick relies on mainTicks to know when
 * to stop.
 */
#include "game/harness.h"

#include <cstdlib>
#include <filesystem>

#include "engine/motor.h"
#include "platform/timer.h"
#include "support/boot.h"
#include "support/fixtures.h"
#include "window/fgame.h"

namespace kv::test {

using platform::Image;
using platform::MakeImage;

namespace {

// A sprite pair: colour inside, black outside; the mask black inside, white outside.
void WriteSprite(const std::string& pics, const std::string& picture, const std::string& mask,
                 int size, int clearFrom, Pixel colour, bool writePicture, bool writeMask) {
  Image pic = MakeImage(size, size, 0);
  // The mask starts white and turns black only where the picture is coloured, in the columns left
  // of clearFrom over the full height; clearFrom must not exceed size.
  Image msk = MakeImage(size, size, 0xFFFFFF);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < clearFrom; ++x) {
      pic.At(x, y) = colour;
      msk.At(x, y) = 0;
    }
  // Picture and mask are written separately, so a test can leave out either one and keep its
  // partner.
  if (writePicture) WriteBmp(pics + "/" + picture, pic);
  if (writeMask) WriteBmp(pics + "/" + mask, msk);
}

}  // namespace

void WritePictures(const std::string& folder, std::initializer_list<std::string> skip) {
  const std::string pics = folder + "/pics";
  std::filesystem::create_directories(pics);
  auto want = [&](const std::string& name) {
    for (const std::string& s : skip)
      if (s == name) return false;
    return true;
  };
  WriteSprite(pics, "mittarik.bmp", "mittarim.bmp", 150, kSpriteClearFrom, kGauge,
              want("mittarik.bmp"), want("mittarim.bmp"));
  WriteSprite(pics, "vihta.bmp", "vihtam.bmp", 150, kSpriteClearFrom, kWhisk, want("vihta.bmp"),
              want("vihtam.bmp"));
  const char* buckets[4] = {"tyhja.bmp", "melkeintyhja.bmp", "puolityhja.bmp", "taynna.bmp"};
  // The four buckets share one mask. It is written each time with the same pixels, as size and
  // clearFrom do not change, so the order does not matter.
  for (int w = 0; w < 4; ++w)
    WriteSprite(pics, buckets[w], "sankom.bmp", 96, kBucketClearFrom, kBucket[w], want(buckets[w]),
                want("sankom.bmp"));
  if (want("sauna.jpg")) WriteJpeg(pics + "/sauna.jpg", MakeImage(800, 600, kSauna));
  if (want("saunah.jpg")) WriteJpeg(pics + "/saunah.jpg", MakeImage(800, 600, kSteam));
  if (want("pulahdus.jpg")) WriteJpeg(pics + "/pulahdus.jpg", MakeImage(800, 600, kSwim));
}

bool Near(Pixel a, Pixel b, int tolerance) {
  // Each colour channel is compared by itself and the top byte is ignored. JPEG is lossy, so
  // colours come back slightly off: 0x102030 and 0x122030 are near at tolerance 2 but not at 1.
  for (int shift = 0; shift < 24; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF),
              cb = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return true;
}

void SaunaTest::SetUp() {
  folder = MakeTempFolder();
  // The pictures must be there before Boot, which starts a game from this folder.
  WritePictures(folder);
  Boot();
}

void SaunaTest::TearDown() { std::filesystem::remove_all(folder); }

void SaunaTest::Boot(bool start) {
  // The record of the last game goes with it, its memory too: a long game's record is the test's,
  // and must not pass for memory the game kept.
  for (std::vector<platform::Millis>* ticks : {&mainTicks, &steamTicks, &whiskTicks})
    std::vector<platform::Millis>().swap(*ticks);
  // The settings are read afresh here, so a test changes them first and then boots again. The
  // clock and title below are set after it, to stand as the game starts.
  BootGame(folder, settings, false);
  fake::os.timeOfDay = 43200.0f;
  fake::os.title = "Kiuvola 2004";  // as the window opens
  if (start) mGame::StartGame();
}

// One millisecond of real time, and every timer that falls due at its end.
void SaunaTest::Step() {
  // The clock moves first, so a timer due at the new time fires in this step. Several may fall due
  // in the same millisecond, hence the loop.
  ++fake::os.monotonic;
  auto take = likeThePump ? platform::TakeWakingTimer : platform::TakeDueTimer;
  while (auto timer = take(fake::os.monotonic)) {
    // In a replay, a tick of the clock lets through the demo's events up to its next main tick.
    for (std::optional<fGame::Event> event =
             fGame::Answer(platform::Event{platform::EventKind::TimerTick, *timer});
         event && !fGame::Closed(); event = play::Replayed()) {
      // Recorded before the event is handled, so onEvent already finds this tick in the list.
      if (*event == fGame::Event::main) mainTicks.push_back(fake::os.monotonic);
      if (*event == fGame::Event::Timer1) steamTicks.push_back(fake::os.monotonic);
      if (*event == fGame::Event::Timer2) whiskTicks.push_back(fake::os.monotonic);
      play::Handle(*event);
      if (onEvent) onEvent(*event);
    }
    // Once the game has closed, the timers still due are left untaken.
    if (fGame::Closed()) break;
  }
}

void SaunaTest::Tick(int n) {
  // Counted from the ticks already recorded, so calls add up: after Tick(3), Tick(2) stops at the
  // fifth.
  const std::size_t target = mainTicks.size() + static_cast<std::size_t>(n);
  for (int ms = 0; mainTicks.size() < target && !fGame::Closed(); ++ms) {
    // Allows a second of fake time per tick asked for, so Tick(3) gives up after 3000 steps
    // instead of looping forever. The assertion leaves only this function; the calling test goes
    // on. A closed game ends the wait without a failure.
    ASSERT_LT(ms, 1000 * n) << "the main timer stopped ticking";
    Step();
  }
}

void SaunaTest::RunFor(platform::Millis ms) {
  for (platform::Millis done = 0; done < ms && !fGame::Closed(); ++done) Step();
}

platform::Event SaunaTest::EventOf(EventKind kind) {
  using platform::Key;
  // Keys are sent as strokes, so the window's own mapping from key to event is tested along with
  // what follows.
  auto stroke = [](Key key) { return platform::Event{platform::EventKind::KeyDown, -1, {key}}; };
  switch (kind) {
    case EventKind::NewGame:
      return stroke(Key::F2);
    case EventKind::Pause:
      return stroke(Key::P);
    case EventKind::ToggleFullScreen:
      return stroke(Key::F11);
    case EventKind::Mute:
      return stroke(Key::M);
    case EventKind::Close:
      return platform::Event{platform::EventKind::Close};
    case EventKind::FocusLost:
      return platform::Event{platform::EventKind::FocusLost};
    case EventKind::FocusGained:
      return platform::Event{platform::EventKind::FocusGained};
  }
  return platform::Event{platform::EventKind::Close};
}

void SaunaTest::Send(EventKind kind) {
  // No answer means the window dealt with the event itself or ignored it; then neither
  // play::Handle nor onEvent is called.
  if (const std::optional<fGame::Event> event = fGame::Answer(EventOf(kind))) {
    play::Handle(*event);
    if (onEvent) onEvent(*event);
  }
}

void SaunaTest::WhiskToTheSwim() {
  Hold(GameKey::A);
  Hold(GameKey::S);
  // The mode is checked before each tick, so a game already at the swim gets none; the limit of
  // 1000 ticks keeps a game that never gets there from hanging the test.
  for (int ticks = 0; state.Mode != mGame::ModeSwim; ++ticks) {
    ASSERT_LT(ticks, 1000) << "no swim";
    Tick();
  }
  Release(GameKey::A);
  Release(GameKey::S);
}

void SaunaTest::Draws(std::initializer_list<float> draws) {
  // Added behind the draws not yet taken, so several calls make one script in order.
  fake::os.draws.insert(fake::os.draws.end(), draws.begin(), draws.end());
}

Pixel SaunaTest::Shown(int x, int y) const {
  // Coordinates count from the corner of the drawing area, while the fake screen holds the whole
  // client area, so the area's offset is added. A frame must have been shown first.
  const platform::Rect& area = fGame::pShow.area;
  return fake::os.screen.At(area.x + x, area.y + y);
}

}  // namespace kv::test
