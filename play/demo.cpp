/*
 * Stands between the game and its inputs. While live, seeds and key answers come from the platform
 * and are written to the platform's recording and, while a game is open, to that game's demo. In a
 * replay the same calls answer from the last main tick that NextPlayed took. So NextPlayed comes
 * before TickSeed, and TickSeed before the tick's KeyAnswer calls.
 */
#include "play/demo.h"

#include <bit>
#include <cstdint>

#include "platform/demofile.h"
#include "platform/system.h"

#ifndef KIUVOLA_VERSION
#error "KIUVOLA_VERSION comes from the build"
#endif

namespace kv::demo {

using platform::Key;

namespace {

Mode mode = Mode::Live;
std::string game;       // the current game's demo
bool gameOpen = false;  // events still go into it
int polls = 0;          // key polls so far in this main tick
DemoEvent tick;         // a replayed main tick's seed and answers
Demo played;
std::size_t next = 0;  // the next of played.events
DemoReader stream;     // or a demo read as it plays
bool streaming = false;
std::size_t ticksPlayed = 0;

DemoHeader Header(int speed) {
  DemoHeader header;
  header.gameVersion = KIUVOLA_VERSION;
  header.speed = speed;
  return header;
}

void Put(const DemoEvent& event) {
  std::string bytes;
  AppendDemoEvent(bytes, event);
  if (gameOpen) game += bytes;
  platform::Record(bytes);
}

}  // namespace

Mode CurrentMode() { return mode; }
bool Replaying() { return mode != Mode::Live; }

void BeginGame(int speed) {
  std::string().swap(game);  // a long game before does not hold on to its room
  game = DemoHeaderBytes(Header(speed));
  gameOpen = mode == Mode::Live;
}

void EndGame() { gameOpen = false; }

const std::string& GameDemo() { return game; }

void BeginRun(int speed) { platform::Record(DemoHeaderBytes(Header(speed))); }

void Replay(Demo demo, Mode how) {
  stream = DemoReader{};
  streaming = false;
  played = std::move(demo);
  mode = how;
  next = 0;
  ticksPlayed = 0;
  gameOpen = false;
}

void Replay(DemoReader demo, Mode how) {
  // Resets the whole replay state, the stream included, so the reader can only be put in
  // afterwards.
  Replay(Demo{}, how);
  stream = std::move(demo);
  streaming = true;
}

std::optional<DemoEvent> NextPlayed() {
  std::optional<DemoEvent> got;
  if (streaming) {
    got = stream.Next();
  } else if (next < played.events.size()) {
    got = played.events[next++];
  }
  if (!got) return std::nullopt;
  const DemoEvent event = *got;
  // Side events leave the last main tick's seed and keys in place.
  if (event.kind == DemoKind::MainTick) {
    tick = event;
    ++ticksPlayed;
  }
  return event;
}

std::size_t TicksPlayed() { return ticksPlayed; }

float TickSeed() {
  // Polls are numbered within a tick: without this reset, key bits would land in the wrong places.
  polls = 0;
  if (mode != Mode::Live) return tick.seed;
  DemoEvent event;
  event.seed = platform::TimeOfDay();
  Put(event);
  return event.seed;
}

// Only a poll's place in the tick is recorded, not its key, so a replay has to ask for the same
// keys in the same order. The third poll, if down, sets bit 2 (value 4). Polls from kPollsRecorded
// on are answered live but not recorded, and are false in a replay.
bool KeyAnswer(Key key) {
  const int poll = polls++;
  if (mode != Mode::Live) return poll < kPollsRecorded && ((tick.keys >> poll) & 1) != 0;
  const bool down = platform::PollKey(key);
  if (down && poll < kPollsRecorded) {
    const auto bit = static_cast<std::uint8_t>(1u << poll);
    // The tick's keys byte is found by counting back from the end, so no other event may be put
    // between TickSeed and the tick's polls.
    if (gameOpen && game.size() >= kMainTickBytes) {
      char& keys = game[game.size() - kMainTickBytes];
      keys = static_cast<char>(keys | bit);
    }
    platform::AmendRecorded(kMainTickBytes, bit);
  }
  return down;
}

void Note(DemoKind kind) {
  if (mode != Mode::Live) return;
  DemoEvent event;
  event.kind = kind;
  Put(event);
}

}  // namespace kv::demo
