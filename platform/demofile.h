// Demos on disk: the format, its checked reading, and the file being recorded, which is written
// out at every way out of the program, the failure report's included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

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
constexpr std::size_t kDemoMaxBytes = std::size_t{1} << 30;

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

// Checked reading. False with what is wrong ("not a demo", "damaged header: ...", "a newer demo
// format ...") when the header cannot be played; a body cut short or damaged plays up to its last
// whole event, with `cut` saying where it stopped.
bool ParseDemo(const unsigned char* data, std::size_t size, Demo& demo, std::string& error);
bool ReadDemo(const std::string& path, Demo& demo, std::string& error);

// The demo being recorded. Bytes are kept until FlushRecording writes them out (Record does
// before a new event once some are kept, and the program on its way out); those of the last event
// may still change.
bool OpenRecording(const std::string& path, std::string& error);
bool Recording();
void Record(std::string_view bytes);
// Sets bits in the byte kept `back` bytes before the end (1: the last), as a main tick's key
// answers come in after its seed. Nothing when that byte has been written out.
void AmendRecorded(std::size_t back, std::uint8_t bits);
// Writes out what is kept. Safe to call at any moment, also from the failure report.
void FlushRecording();
void CloseRecording();

}  // namespace kv::platform
