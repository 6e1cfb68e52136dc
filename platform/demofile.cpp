#include "platform/demofile.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "language/language.h"
#include "platform/file.h"

namespace kv::platform {

namespace {

using language::CommandText;
using language::Format;

constexpr std::size_t kMagicSize = sizeof kDemoMagic - 1;
constexpr std::size_t kMaxVersion = 32;
constexpr std::size_t kWriteEvery = 4096;  // bytes kept before they go out on their own

int recordFd = -1;
std::string kept;

void PutU32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

bool KnownKind(std::uint8_t byte) { return byte < 0x80 || (byte >= 0x81 && byte <= 0x85); }

}  // namespace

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
  bytes.push_back(static_cast<char>(event.keys & 0x7F));
  PutU32(bytes, std::bit_cast<std::uint32_t>(event.seed));
}

bool ParseDemo(const unsigned char* data, std::size_t size, Demo& demo, std::string& error) {
  demo = Demo{};
  if (size < kMagicSize || std::memcmp(data, kDemoMagic, kMagicSize) != 0) {
    error = CommandText("not a demo");
    return false;
  }
  std::size_t at = kMagicSize;
  if (size < at + 3) {
    error = CommandText("damaged header: it ends before the game's version");
    return false;
  }
  demo.header.format = data[at] | (data[at + 1] << 8);
  at += 2;
  if (demo.header.format > kDemoFormat) {
    error = Format(CommandText("a newer demo format (%d; this game plays format %d)"),
                   demo.header.format, kDemoFormat);
    return false;
  }
  if (demo.header.format < 1) {
    error = CommandText("damaged header: format 0");
    return false;
  }
  const std::size_t length = data[at++];
  if (length < 1 || length > kMaxVersion) {
    error = Format(CommandText("damaged header: a game version of %zu characters"), length);
    return false;
  }
  if (size < at + length + 1) {
    error = CommandText("damaged header: it ends before the speed");
    return false;
  }
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = data[at + i];
    if (c < 0x20 || c > 0x7E) {
      error = CommandText("damaged header: the game's version is not printable");
      return false;
    }
  }
  demo.header.gameVersion.assign(reinterpret_cast<const char*>(data + at), length);
  at += length;
  demo.header.speed = data[at++];
  if (demo.header.speed < 10 || demo.header.speed > 100) {
    error = Format(CommandText("damaged header: speed %d"), demo.header.speed);
    return false;
  }

  demo.events.reserve((size - at) / 5 + 1);
  while (at < size) {
    const std::uint8_t byte = data[at];
    if (!KnownKind(byte)) {
      demo.cut = Format(CommandText("damaged at byte %zu, after tick %zu"), at, demo.ticks);
      break;
    }
    DemoEvent event;
    if (byte < 0x80) {
      if (size - at < 5) {
        demo.cut =
            Format(CommandText("cut off in the middle of a tick at byte %zu, after tick %zu"), at,
                   demo.ticks);
        break;
      }
      std::uint32_t bits = 0;
      for (int i = 0; i < 4; ++i) bits |= std::uint32_t{data[at + 1 + i]} << (8 * i);
      event.keys = byte;
      event.seed = std::bit_cast<float>(bits);
      at += 5;
      ++demo.ticks;
    } else {
      event.kind = static_cast<DemoKind>(byte);
      at += 1;
    }
    demo.events.push_back(event);
  }
  return true;
}

bool ReadDemo(const std::string& path, Demo& demo, std::string& error) {
  std::vector<unsigned char> bytes;
  if (const int failed = ReadWholeFile(path, kDemoMaxBytes, bytes)) {
    error = failed == EFBIG ? CommandText("too large for a demo") : std::strerror(failed);
    return false;
  }
  return ParseDemo(bytes.data(), bytes.size(), demo, error);
}

bool OpenRecording(const std::string& path, std::string& error) {
  CloseRecording();
  recordFd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (recordFd < 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool Recording() { return recordFd >= 0; }

void Record(std::string_view bytes) {
  if (recordFd < 0) return;
  // A new event: the ones before it are whole.
  if (kept.size() >= kWriteEvery) FlushRecording();
  kept += bytes;
}

void AmendRecorded(std::size_t back, std::uint8_t bits) {
  if (recordFd < 0 || back < 1 || back > kept.size()) return;
  char& byte = kept[kept.size() - back];
  byte = static_cast<char>(byte | bits);
}

void FlushRecording() {
  if (recordFd < 0) return;
  std::size_t done = 0;
  while (done < kept.size()) {
    const ssize_t wrote = write(recordFd, kept.data() + done, kept.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;  // a full disk: the demo ends where it could
    done += static_cast<std::size_t>(wrote);
  }
  kept.clear();
}

void CloseRecording() {
  if (recordFd < 0) return;
  FlushRecording();
  close(recordFd);
  recordFd = -1;
}

}  // namespace kv::platform
