/*
 * Reads demo files through an owned descriptor and writes the one being recorded through state
 * shared by the whole program. A recording goes from OpenRecording through Record, AmendRecorded
 * and FlushRecording to CloseRecording, with bytes gathered in memory in between. The first
 * failure stops further writing but leaves the calls harmless, and its flag outlives the close so
 * that RecordingComplete can still answer.
 */
#include "platform/demofile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

constexpr std::size_t kWriteEvery = 4096;  // bytes kept before they go out on their own

// Below 0 means nothing is being recorded, and the recording calls then do nothing.
int recordFd = -1;
std::string kept;

}  // namespace

// The source is left with -1, so its destructor does not close the descriptor that moved here.
DemoFile::DemoFile(DemoFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DemoFile& DemoFile::operator=(DemoFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DemoFile::~DemoFile() {
  if (fd_ >= 0) close(fd_);
}

Result<DemoFile> DemoFile::Open(const std::string& path) {
  DemoFile file;
  // Non-blocking, so that a FIFO cannot wait for a writer; it is refused below.
  do {
    file.fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (file.fd_ < 0 && errno == EINTR);
  if (file.fd_ < 0) return Fail(std::strerror(errno));
  struct stat info {};
  if (fstat(file.fd_, &info) != 0) return Fail(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return Fail(std::strerror(EISDIR));
  if (!S_ISREG(info.st_mode)) return Fail(CommandText("not a regular file"));
  return file;
}

Result<std::size_t> DemoFile::Read(unsigned char* into, std::size_t count) {
  // A file never opened reads as empty, whereas Seek on it fails.
  if (fd_ < 0) return std::size_t{0};
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = Calls().read(fd_, into + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    // The count read so far is not returned, though the file position has moved past those bytes.
    if (n < 0) return Fail(std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

Result<void> DemoFile::Seek(std::size_t offset) {
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return Fail(std::strerror(errno));
  return Ok();
}

Result<std::vector<unsigned char>> ReadDemoBytes(const std::string& path) {
  std::vector<unsigned char> bytes;
  // The two codes given their own words are ReadWholeFile's answers for a file over the limit and
  // for one that is neither regular nor a folder.
  if (const int failed = ReadWholeFile(path, kDemoMaxBytes, bytes)) {
    return Fail(failed == EFBIG    ? std::string(CommandText("too large for a demo"))
                : failed == EINVAL ? std::string(CommandText("not a regular file"))
                                   : std::strerror(failed));
  }
  return bytes;
}

namespace {

std::string recordPath;
bool recordFailed = false;

void RecordingFailed(int error) {
  // One line per recording: later failures are mostly consequences of the first.
  if (recordFailed) return;
  recordFailed = true;
  std::fprintf(stderr, CommandText("kiuvola2004: %s: the demo is incomplete: %s\n"),
               language::Printable(recordPath).c_str(), std::strerror(error));
  std::fflush(stderr);
}

}  // namespace

Result<void> OpenRecording(const std::string& path) {
  // An earlier recording is finished before the flag is reset, since closing it can still set the
  // flag.
  CloseRecording();
  recordFailed = false;
  // Non-blocking, so that a FIFO with no reader fails at once (ENXIO) instead of waiting.
  int fd = -1;
  bool made = true;  // a new file, 0600 whatever the umask; an old one keeps its mode
  do {
    // O_EXCL tells a new file from an old one, which decides below whether the mode is set.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0 && errno == EEXIST) {
      made = false;
      fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    }
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return Fail(errno == ENXIO ? std::string(CommandText("not a regular file"))
                               : std::strerror(errno));
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    std::string error =
        S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : CommandText("not a regular file");
    close(fd);
    return Fail(std::move(error));
  }
  // The old contents go only now, once the file is known to be regular; F_SETFL with 0 also makes
  // writes blocking again.
  if (fcntl(fd, F_SETFL, 0) != 0 || ftruncate(fd, 0) != 0 || (made && fchmod(fd, 0600) != 0)) {
    std::string error = std::strerror(errno);
    close(fd);
    return Fail(std::move(error));
  }
  recordFd = fd;
  recordPath = path;
  return Ok();
}

bool Recording() { return recordFd >= 0; }

void Record(std::string_view bytes) {
  if (recordFd < 0) return;
  // New bytes: those before them are settled, and nothing of theirs is still to come.
  if (kept.size() >= kWriteEvery) FlushRecording();
  kept += bytes;
}

void AmendRecorded(std::size_t back, std::uint8_t bits) {
  // With 10 bytes kept, back 1 is index 9, back 10 is index 0, and 11 is ignored. Bits can be set
  // here but not cleared.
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
    // A write that takes nothing is reported as a full disk, as otherwise the loop would never
    // end.
    if (wrote <= 0) {
      RecordingFailed(wrote < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<std::size_t>(wrote);
  }
  // Cleared after a failure too, so a broken recording does not grow in memory.
  kept.clear();
}

void CloseRecording() {
  if (recordFd < 0) return;
  FlushRecording();
  // EINVAL means the file does not support syncing, which does not count as a failure.
  if (!recordFailed && Calls().fsync(recordFd) != 0 && errno != EINVAL) RecordingFailed(errno);
  if (close(recordFd) != 0 && !recordFailed) RecordingFailed(errno);
  recordFd = -1;
}

bool RecordingComplete() { return !recordFailed; }

}  // namespace kv::platform
