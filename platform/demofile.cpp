#include "platform/demofile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "language/language.h"
#include "platform/file.h"
#include "platform/keep.h"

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

namespace {

// The header at the start of data; answers its length, or 0 with what is wrong. "Too short" is
// told apart: a streamed file may just not have been read far enough.
std::size_t ParseHeader(const unsigned char* data, std::size_t size, DemoHeader& header,
                        std::string& error) {
  header = DemoHeader{};
  if (size < kMagicSize || std::memcmp(data, kDemoMagic, kMagicSize) != 0) {
    error = CommandText("not a demo");
    return 0;
  }
  std::size_t at = kMagicSize;
  if (size < at + 3) {
    error = CommandText("damaged header: it ends before the game's version");
    return 0;
  }
  header.format = data[at] | (data[at + 1] << 8);
  at += 2;
  if (header.format > kDemoFormat) {
    error = Format(CommandText("a newer demo format (%d; this game plays format %d)"),
                   header.format, kDemoFormat);
    return 0;
  }
  if (header.format < 1) {
    error = CommandText("damaged header: format 0");
    return 0;
  }
  const std::size_t length = data[at++];
  if (length < 1 || length > kMaxVersion) {
    error = Format(CommandText("damaged header: a game version of %zu characters"), length);
    return 0;
  }
  if (size < at + length + 1) {
    error = CommandText("damaged header: it ends before the speed");
    return 0;
  }
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = data[at + i];
    if (c < 0x20 || c > 0x7E) {
      error = CommandText("damaged header: the game's version is not printable");
      return 0;
    }
  }
  header.gameVersion.assign(reinterpret_cast<const char*>(data + at), length);
  at += length;
  header.speed = data[at++];
  if (header.speed < 10 || header.speed > 100) {
    error = Format(CommandText("damaged header: speed %d"), header.speed);
    return 0;
  }
  return at;
}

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

std::size_t EventSize(std::uint8_t byte) { return byte < 0x80 ? 5 : 1; }

}  // namespace

bool ParseDemo(const unsigned char* data, std::size_t size, Demo& demo, std::string& error) {
  demo = Demo{};
  std::size_t at = ParseHeader(data, size, demo.header, error);
  if (at == 0) return false;

  demo.events.reserve((size - at) / 5 + 1);
  while (at < size) {
    const std::uint8_t byte = data[at];
    if (!KnownKind(byte)) {
      demo.cut = Format(CommandText("damaged at byte %zu, after tick %zu"), at, demo.ticks);
      break;
    }
    if (size - at < EventSize(byte)) {
      demo.cut = Format(CommandText("cut off in the middle of a tick at byte %zu, after tick %zu"),
                        at, demo.ticks);
      break;
    }
    const DemoEvent event = EventAt(data + at);
    at += EventSize(byte);
    demo.ticks += byte < 0x80;
    demo.events.push_back(event);
  }
  return true;
}

bool ReadDemo(const std::string& path, Demo& demo, std::string& error) {
  std::vector<unsigned char> bytes;
  if (const int failed = ReadWholeFile(path, kDemoMaxBytes, bytes)) {
    error = failed == EFBIG    ? std::string(CommandText("too large for a demo"))
            : failed == EINVAL ? std::string(CommandText("not a regular file"))
                               : std::strerror(failed);
    return false;
  }
  return ParseDemo(bytes.data(), bytes.size(), demo, error);
}

namespace {

constexpr std::size_t kStreamBytes = 64 * 1024;

// read, tried again on EINTR, until count bytes or the end; -1 on an error.
ssize_t ReadSome(int fd, unsigned char* into, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = Calls().read(fd, into + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

DemoFile::DemoFile(DemoFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      header_(std::move(other.header_)),
      ticks_(other.ticks_),
      cut_(std::move(other.cut_)),
      end_(other.end_),
      read_(other.read_),
      buffer_(std::move(other.buffer_)),
      at_(other.at_) {}

DemoFile& DemoFile::operator=(DemoFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    header_ = std::move(other.header_);
    ticks_ = other.ticks_;
    cut_ = std::move(other.cut_);
    end_ = other.end_;
    read_ = other.read_;
    buffer_ = std::move(other.buffer_);
    at_ = other.at_;
  }
  return *this;
}

DemoFile::~DemoFile() {
  if (fd_ >= 0) close(fd_);
}

Result<DemoFile> DemoFile::Open(const std::string& path) {
  DemoFile demo;
  // Non-blocking, so that a FIFO cannot wait for a writer; it is refused below.
  do {
    demo.fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (demo.fd_ < 0 && errno == EINTR);
  if (demo.fd_ < 0) return Fail(std::strerror(errno));
  struct stat info {};
  if (fstat(demo.fd_, &info) != 0) return Fail(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return Fail(std::strerror(EISDIR));
  if (!S_ISREG(info.st_mode)) return Fail(CommandText("not a regular file"));

  // The first pass: the header, then every event's kind and length, to the last whole one.
  std::vector<unsigned char> chunk(kStreamBytes);
  std::string error;
  const ssize_t first = ReadSome(demo.fd_, chunk.data(), chunk.size());
  if (first < 0) return Fail(std::strerror(errno));
  std::size_t have = static_cast<std::size_t>(first);
  const std::size_t headerSize = ParseHeader(chunk.data(), have, demo.header_, error);
  if (headerSize == 0) return Fail(error);
  std::size_t offset = 0;       // of chunk[0] in the file
  std::size_t at = headerSize;  // in chunk
  std::size_t ticks = 0;
  for (;;) {
    while (at < have) {
      const std::uint8_t byte = chunk[at];
      if (!KnownKind(byte)) {
        demo.cut_ = Format(CommandText("damaged at byte %zu, after tick %zu"), offset + at, ticks);
        break;
      }
      if (have - at < EventSize(byte)) break;  // the rest comes with the next chunk
      at += EventSize(byte);
      ticks += byte < 0x80;
    }
    if (!demo.cut_.empty()) break;
    // Keep what is left of an event, and read on.
    const std::size_t left = have - at;
    std::memmove(chunk.data(), chunk.data() + at, left);
    offset += at;
    at = 0;
    const ssize_t more = ReadSome(demo.fd_, chunk.data() + left, chunk.size() - left);
    if (more < 0) return Fail(std::strerror(errno));
    have = left + static_cast<std::size_t>(more);
    if (more == 0) {
      if (left > 0) {
        demo.cut_ =
            Format(CommandText("cut off in the middle of a tick at byte %zu, after tick %zu"),
                   offset, ticks);
      }
      break;
    }
  }
  demo.ticks_ = ticks;
  demo.end_ = offset + at;
  if (lseek(demo.fd_, static_cast<off_t>(headerSize), SEEK_SET) < 0)
    return Fail(std::strerror(errno));
  demo.read_ = headerSize;
  demo.buffer_.clear();
  demo.at_ = 0;
  return demo;
}

bool DemoFile::Fill() {
  const std::size_t left = buffer_.size() - at_;
  if (left > 0) std::memmove(buffer_.data(), buffer_.data() + at_, left);
  at_ = 0;
  const std::size_t want = std::min(kStreamBytes, left + (end_ - read_));
  buffer_.resize(want);
  const ssize_t got = ReadSome(fd_, buffer_.data() + left, want - left);
  if (got <= 0) {
    buffer_.resize(left);
    return false;
  }
  read_ += static_cast<std::size_t>(got);
  buffer_.resize(left + static_cast<std::size_t>(got));
  return true;
}

std::optional<DemoEvent> DemoFile::Next() {
  if (fd_ < 0) return std::nullopt;
  if (at_ >= buffer_.size() && (read_ >= end_ || !Fill())) return std::nullopt;
  const std::uint8_t byte = buffer_[at_];
  if (!KnownKind(byte)) return std::nullopt;  // changed since the first pass
  if (buffer_.size() - at_ < EventSize(byte) &&
      (read_ >= end_ || !Fill() || buffer_.size() - at_ < EventSize(byte)))
    return std::nullopt;
  const DemoEvent event = EventAt(buffer_.data() + at_);
  at_ += EventSize(byte);
  return event;
}

namespace {

std::string recordPath;
bool recordFailed = false;

void RecordingFailed(int error) {
  if (recordFailed) return;
  recordFailed = true;
  std::fprintf(stderr, CommandText("kiuvola2004: %s: the demo is incomplete: %s\n"),
               language::Printable(recordPath).c_str(), std::strerror(error));
  std::fflush(stderr);
}

}  // namespace

bool OpenRecording(const std::string& path, std::string& error) {
  CloseRecording();
  recordFailed = false;
  // Non-blocking, so that a FIFO with no reader fails at once (ENXIO) instead of waiting.
  int fd = -1;
  bool made = true;  // a new file, 0600 whatever the umask; an old one keeps its mode
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0 && errno == EEXIST) {
      made = false;
      fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    }
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno == ENXIO ? std::string(CommandText("not a regular file")) : std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : CommandText("not a regular file");
    close(fd);
    return false;
  }
  if (fcntl(fd, F_SETFL, 0) != 0 || ftruncate(fd, 0) != 0 || (made && fchmod(fd, 0600) != 0)) {
    error = std::strerror(errno);
    close(fd);
    return false;
  }
  recordFd = fd;
  recordPath = path;
  return true;
}

bool Recording() { return recordFd >= 0; }

void Record(std::string_view bytes) {
  if (recordFd < 0) return;
  // A new event: the ones before it are whole, and no key of theirs is still to come.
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
  while (!recordFailed && done < kept.size()) {
    const ssize_t wrote = Calls().write(recordFd, kept.data() + done, kept.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      RecordingFailed(wrote < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<std::size_t>(wrote);
  }
  kept.clear();
}

void CloseRecording() {
  if (recordFd < 0) return;
  FlushRecording();
  if (!recordFailed && Calls().fsync(recordFd) != 0 && errno != EINVAL) RecordingFailed(errno);
  if (close(recordFd) != 0 && !recordFailed) RecordingFailed(errno);
  recordFd = -1;
}

bool RecordingComplete() { return !recordFailed; }

}  // namespace kv::platform
