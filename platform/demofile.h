// Demo files as bytes: a file read as it plays, and the file being recorded, which is written out
// at every way out of the program, the failure report's included. What the bytes mean is the
// game's affair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace kv::platform {

constexpr std::size_t kDemoMaxBytes = std::size_t{1} << 30;

// A demo file read as it plays, in bounded memory: only a regular file, opened so that nothing
// waits for a writer.
class DemoFile {
 public:
  DemoFile() = default;
  DemoFile(DemoFile&& other) noexcept;
  DemoFile& operator=(DemoFile&& other) noexcept;
  DemoFile(const DemoFile&) = delete;
  DemoFile& operator=(const DemoFile&) = delete;
  ~DemoFile();

  // The file at path; a failure says why, as the system does, or "not a regular file".
  static Result<DemoFile> Open(const std::string& path);

  // Up to count bytes from where reading stands, fewer only at the file's end (none there); or
  // what the system said.
  Result<std::size_t> Read(unsigned char* into, std::size_t count);
  // Reading goes on offset bytes into the file.
  Result<void> Seek(std::size_t offset);

 private:
  int fd_ = -1;
};

// The whole file at path, when it is a regular file of at most kDemoMaxBytes; a failure says why
// ("too large for a demo", "not a regular file", or as the system does).
Result<std::vector<unsigned char>> ReadDemoBytes(const std::string& path);

// The demo being recorded. Bytes are kept until FlushRecording writes them out (Record does
// before new bytes once enough are kept, and the program on its way out): those of the last
// Record may still change. Only a regular file (made 0600 where missing) is recorded to: a FIFO, a
// device or a folder is refused at once, and nothing waits for a reader.
Result<void> OpenRecording(const std::string& path);
bool Recording();
void Record(std::string_view bytes);
// Sets bits in the byte kept `back` bytes before the end (1: the last), as bytes that come to be
// known after those that follow them. Nothing when that byte has been written out.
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
