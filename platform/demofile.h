// Demos on disk: the format, its checked reading, and the file being recorded, which is written
// out at every way out of the program, the failure report's included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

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

// A demo read as it plays, in bounded memory: the header and a first pass over the events (which
// finds where they stop short, if they do) when it opens, then the events one by one.
class DemoFile {
 public:
  DemoFile() = default;
  DemoFile(DemoFile&& other) noexcept;
  DemoFile& operator=(DemoFile&& other) noexcept;
  DemoFile(const DemoFile&) = delete;
  DemoFile& operator=(const DemoFile&) = delete;
  ~DemoFile();

  // The demo at path; a failure says what is wrong, as ReadDemo does, or "not a regular file".
  static Result<DemoFile> Open(const std::string& path);

  const DemoHeader& header() const { return header_; }
  std::size_t ticks() const { return ticks_; }     // main ticks among its whole events
  const std::string& cut() const { return cut_; }  // as Demo::cut
  // The next whole event, or none after the last (or where the file changed since it opened).
  std::optional<DemoEvent> Next();

 private:
  bool Fill();
  int fd_ = -1;
  DemoHeader header_;
  std::size_t ticks_ = 0;
  std::string cut_;
  std::size_t end_ = 0;   // the offset just after the last whole event
  std::size_t read_ = 0;  // the offset of buffer_'s end
  std::vector<unsigned char> buffer_;
  std::size_t at_ = 0;  // the next event in buffer_
};

// The demo being recorded. Bytes are kept until FlushRecording writes them out (Record does
// before a new event once some are kept, and the program on its way out); those of the last event
// may still change. Only a regular file (made 0600 where missing) is recorded to: a FIFO, a
// device or a folder is refused at once, and nothing waits for a reader.
bool OpenRecording(const std::string& path, std::string& error);
bool Recording();
void Record(std::string_view bytes);
// Sets bits in the byte kept `back` bytes before the end (1: the last), as a main tick's key
// answers come in after its seed. Nothing when that byte has been written out.
void AmendRecorded(std::size_t back, std::uint8_t bits);
// Writes out what is kept. Safe to call at any moment, also from the failure report.
// A write that fails says so at once in one line on stderr, naming the file and the error; the
// game plays on, recording no more.
void FlushRecording();
// Writes out what is kept and closes the file, checking that it is all on disk. The recording
// is complete when every write, the sync and the close succeeded.
void CloseRecording();
bool RecordingComplete();

}  // namespace kv::platform
