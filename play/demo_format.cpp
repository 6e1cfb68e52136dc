/*
 * Turns demos into bytes and back. A demo is a header followed by events, whose first byte tells
 * both kind and length. ParseDemo decodes a whole demo in memory; DemoReader::Open instead walks
 * the file once to count ticks and find where the whole events end, and Next then decodes them one
 * by one from a buffer that Fill tops up. Damage among the events, or a cut end, is not a failure:
 * the events before it are kept and the place is described.
 */
#include "play/demo_format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "language/language.h"

namespace kv::demo {

namespace {

using language::CommandText;
using language::Format;

// Without the literal's closing zero, which is not written to a demo.
constexpr std::size_t kMagicSize = sizeof kDemoMagic - 1;
constexpr std::size_t kMaxVersion = 32;
constexpr std::size_t kStreamBytes = 64 * 1024;

// Low byte first, whatever the machine: the bits of 1.0f, 0x3F800000, go out as 00 00 80 3F.
void PutU32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// A byte under 0x80 is a main tick's key bits themselves; 0x81 to 0x85 are events of a single
// byte. Anything else counts as damage.
bool KnownKind(std::uint8_t byte) { return byte < 0x80 || (byte >= 0x81 && byte <= 0x85); }

std::size_t EventSize(std::uint8_t byte) { return byte < 0x80 ? kMainTickBytes : 1; }

std::string Damaged(std::size_t at, std::size_t ticks) {
  return Format(CommandText("damaged at byte %zu, after tick %zu"), at, ticks);
}

std::string CutOff(std::size_t at, std::size_t ticks) {
  return Format(CommandText("cut off in the middle of a tick at byte %zu, after tick %zu"), at,
                ticks);
}

// The header at the start of data, and its length; or what is wrong. "Too short" is told apart:
// a streamed file may just not have been read far enough.
Result<std::size_t> ParseHeader(const unsigned char* data, std::size_t size, DemoHeader& header) {
  header = DemoHeader{};
  if (size < kMagicSize || std::memcmp(data, kDemoMagic, kMagicSize) != 0)
    return Fail(CommandText("not a demo"));
  std::size_t at = kMagicSize;
  // Covers the two bytes of the format and the version's length byte, all read before the next
  // size check.
  if (size < at + 3) return Fail(CommandText("damaged header: it ends before the game's version"));
  header.format = data[at] | (data[at + 1] << 8);
  at += 2;
  if (header.format > kDemoFormat) {
    return Fail(Format(CommandText("a newer demo format (%d; this game plays format %d)"),
                       header.format, kDemoFormat));
  }
  if (header.format < 1) return Fail(CommandText("damaged header: format 0"));
  const std::size_t length = data[at++];
  if (length < 1 || length > kMaxVersion)
    return Fail(Format(CommandText("damaged header: a game version of %zu characters"), length));
  if (size < at + length + 1) return Fail(CommandText("damaged header: it ends before the speed"));
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = data[at + i];
    if (c < 0x20 || c > 0x7E)
      return Fail(CommandText("damaged header: the game's version is not printable"));
  }
  header.gameVersion.assign(reinterpret_cast<const char*>(data + at), length);
  at += length;
  header.speed = data[at++];
  if (header.speed < 10 || header.speed > 100)
    return Fail(Format(CommandText("damaged header: speed %d"), header.speed));
  return at;
}

// The caller has checked that the kind is known and that all EventSize bytes are there. A main
// tick keeps the default kind.
DemoEvent EventAt(const unsigned char* data) {
  DemoEvent event;
  if (data[0] < 0x80) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= std::uint32_t{data[1 + i]} << (8 * i);
    event.keys = data[0];
    event.seed = std::bit_cast<float>(bits);
  } else {
    event.kind = static_cast<DemoKind>(data[0]);
  }
  return event;
}

}  // namespace

// Nothing is checked here: ParseHeader takes back only a version of 1 to 32 printable characters
// and a speed from 10 to 100.
std::string DemoHeaderBytes(const DemoHeader& header) {
  std::string out(kDemoMagic, kMagicSize);
  out.push_back(static_cast<char>(header.format & 0xFF));
  out.push_back(static_cast<char>((header.format >> 8) & 0xFF));
  out.push_back(static_cast<char>(header.gameVersion.size()));
  out += header.gameVersion;
  out.push_back(static_cast<char>(header.speed));
  return out;
}

void AppendDemoEvent(std::string& bytes, const DemoEvent& event) {
  if (event.kind != DemoKind::MainTick) {
    bytes.push_back(static_cast<char>(event.kind));
    return;
  }
  // This byte has to stay under 0x80 to be read back as a main tick, which limits kPollsRecorded
  // to 7.
  bytes.push_back(static_cast<char>(event.keys & ((1u << kPollsRecorded) - 1)));
  PutU32(bytes, std::bit_cast<std::uint32_t>(event.seed));
}

Result<Demo> ParseDemo(const unsigned char* data, std::size_t size) {
  Demo demo;
  const Result<std::size_t> header = ParseHeader(data, size, demo.header);
  if (!header) return Fail(header.error());
  std::size_t at = *header;
  // An estimate as if all events were main ticks; with many one-byte events the vector grows
  // further.
  demo.events.reserve((size - at) / kMainTickBytes + 1);
  while (at < size) {
    const std::uint8_t byte = data[at];
    if (!KnownKind(byte)) {
      // With a header of 20 bytes and two ticks of 5, a bad byte next is reported at byte 30,
      // after tick 2.
      demo.cut = Damaged(at, demo.ticks);
      break;
    }
    if (size - at < EventSize(byte)) {
      demo.cut = CutOff(at, demo.ticks);
      break;
    }
    demo.events.push_back(EventAt(data + at));
    at += EventSize(byte);
    demo.ticks += byte < 0x80;
  }
  return demo;
}

Result<Demo> ReadDemo(const std::string& path) {
  const Result<std::vector<unsigned char>> bytes = platform::ReadDemoBytes(path);
  if (!bytes) return Fail(bytes.error());
  return ParseDemo(bytes->data(), bytes->size());
}

Result<DemoReader> DemoReader::Open(const std::string& path) {
  Result<platform::DemoFile> file = platform::DemoFile::Open(path);
  if (!file) return Fail(file.error());
  DemoReader demo;
  demo.file_ = std::move(*file);

  // The first pass: the header, then every event's kind and length, to the last whole one.
  std::vector<unsigned char> chunk(kStreamBytes);
  const Result<std::size_t> first = demo.file_.Read(chunk.data(), chunk.size());
  if (!first) return Fail(first.error());
  std::size_t have = *first;
  const Result<std::size_t> header = ParseHeader(chunk.data(), have, demo.header_);
  if (!header) return Fail(header.error());
  const std::size_t headerSize = *header;
  std::size_t offset = 0;       // of chunk[0] in the file
  std::size_t at = headerSize;  // in chunk
  std::size_t ticks = 0;
  for (;;) {
    while (at < have) {
      const std::uint8_t byte = chunk[at];
      if (!KnownKind(byte)) {
        demo.cut_ = Damaged(offset + at, ticks);
        break;
      }
      if (have - at < EventSize(byte)) break;  // the rest comes with the next chunk
      at += EventSize(byte);
      ticks += byte < 0x80;
    }
    if (!demo.cut_.empty()) break;
    // Keep what is left of an event, and read on.
    const std::size_t left = have - at;
    // An event that starts at 65534 in a full chunk of 65536 leaves 2 bytes: they move to the
    // front, offset grows by 65534, and the next read goes in behind them. Thus offset + at stays
    // the position in the file.
    std::memmove(chunk.data(), chunk.data() + at, left);
    offset += at;
    at = 0;
    const Result<std::size_t> more = demo.file_.Read(chunk.data() + left, chunk.size() - left);
    if (!more) return Fail(more.error());
    have = left + *more;
    // The end of the file: bytes still left over are the start of an event that never got its
    // rest.
    if (*more == 0) {
      if (left > 0) demo.cut_ = CutOff(offset, ticks);
      break;
    }
  }
  demo.ticks_ = ticks;
  // Just past the last whole event, so that Next never reaches a damaged or cut one.
  demo.end_ = offset + at;
  // The second pass starts at the first event. read_ has to match the file's position, since Fill
  // works out from it how much is left.
  if (const Result<void> back = demo.file_.Seek(headerSize); !back) return Fail(back.error());
  demo.read_ = headerSize;
  demo.buffer_.clear();
  demo.at_ = 0;
  return demo;
}

// Moves the unread bytes to the front and reads behind them, up to end_ at most: with 3 left over
// and 100 to go, it asks for 100 and the buffer has room for 103. Callers check read_ < end_
// first, or the unsigned difference could wrap.
bool DemoReader::Fill() {
  const std::size_t left = buffer_.size() - at_;
  if (left > 0) std::memmove(buffer_.data(), buffer_.data() + at_, left);
  at_ = 0;
  const std::size_t want = std::min(kStreamBytes, left + (end_ - read_));
  buffer_.resize(want);
  const Result<std::size_t> got = file_.Read(buffer_.data() + left, want - left);
  if (!got || *got == 0) {
    // The unfilled room has to go: its zero bytes would read as main ticks with no key down.
    buffer_.resize(left);
    return false;
  }
  read_ += *got;
  buffer_.resize(left + *got);
  return true;
}

std::optional<DemoEvent> DemoReader::Next() {
  if (at_ >= buffer_.size() && (read_ >= end_ || !Fill())) return std::nullopt;
  const std::uint8_t byte = buffer_[at_];
  if (!KnownKind(byte)) return std::nullopt;  // changed since the first pass
  // An event may straddle the buffer's end. Fill moves its start to the front and changes at_, so
  // the event is decoded only afterwards; byte is a copy and stays good. One Fill may still bring
  // too little, hence the second size check.
  if (buffer_.size() - at_ < EventSize(byte) &&
      (read_ >= end_ || !Fill() || buffer_.size() - at_ < EventSize(byte)))
    return std::nullopt;
  const DemoEvent event = EventAt(buffer_.data() + at_);
  at_ += EventSize(byte);
  return event;
}

}  // namespace kv::demo
