// The demos' format: what a demo's bytes mean, written and read back with checks, whole or as a
// file plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/demofile.h"
#include "platform/result.h"

namespace kv::demo {

// A demo is its header, then its events, in the order the game ran them:
//   magic      8 bytes  "KIUVDEMO"
//   format     2 bytes  little-endian, kDemoFormat
//   version    1 byte n (1-32), then n bytes: the game's version, printable ASCII
//   speed      1 byte   the clock's percent when recorded (10-100)
// Each event is one byte, a main tick's followed by 4 more:
//   0x00-0x7F  a main tick: bit i is the answer of the tick's i-th key poll (Space, Escape, Space,
//              A, S, O, I, as far as the tick polls); then its random seed, an IEEE single,
//              little-endian
//   0x81 a steam timer tick, 0x82 a whisk timer tick, 0x83 a new game, 0x84 a pause, 0x85 the
//   resume
constexpr char kDemoMagic[] = "KIUVDEMO";
constexpr int kDemoFormat = 1;
constexpr std::size_t kMainTickBytes = 5;  // a main tick's event: its answers, then its seed
constexpr int kPollsRecorded = 7;          // the polls of a main tick whose answers it holds

enum class DemoKind : std::uint8_t {
  MainTick = 0x00,
  SteamTick = 0x81,
  WhiskTick = 0x82,
  NewGame = 0x83,
  Pause = 0x84,
  Resume = 0x85,
};

struct DemoEvent {
  DemoKind kind = DemoKind::MainTick;
  std::uint8_t keys = 0;  // main ticks: the answers of the polls, bit 0 the first
  float seed = 0;         // main ticks
};

struct DemoHeader {
  int format = kDemoFormat;
  std::string gameVersion;
  int speed = 100;
};

struct Demo {
  DemoHeader header;
  std::vector<DemoEvent> events;  // every whole event, in order
  std::size_t ticks = 0;          // main ticks among them
  std::string cut;                // where the events stop short, if they do: what and at which byte
};

std::string DemoHeaderBytes(const DemoHeader& header);
void AppendDemoEvent(std::string& bytes, const DemoEvent& event);

// Checked reading. A failure says what is wrong ("not a demo", "damaged header: ...", "a newer
// demo format ...") when the header cannot be played; a body cut short or damaged plays up to
// its last whole event, with `cut` saying where it stopped.
Result<Demo> ParseDemo(const unsigned char* data, std::size_t size);
Result<Demo> ReadDemo(const std::string& path);

// A demo read as it plays, in bounded memory: the header and a first pass over the events (which
// finds where they stop short, if they do) when it opens, then the events one by one.
class DemoReader {
 public:
  // The demo at path; a failure says what is wrong, as ReadDemo does, or "not a regular file".
  static Result<DemoReader> Open(const std::string& path);

  const DemoHeader& header() const { return header_; }
  std::size_t ticks() const { return ticks_; }     // main ticks among its whole events
  const std::string& cut() const { return cut_; }  // as Demo::cut
  // The next whole event, or none after the last (or where the file changed since it opened).
  std::optional<DemoEvent> Next();

 private:
  bool Fill();
  platform::DemoFile file_;
  DemoHeader header_;
  std::size_t ticks_ = 0;
  std::string cut_;
  std::size_t end_ = 0;   // the offset just after the last whole event
  std::size_t read_ = 0;  // the offset of buffer_'s end
  std::vector<unsigned char> buffer_;
  std::size_t at_ = 0;  // the next event in buffer_
};

}  // namespace kv::demo
