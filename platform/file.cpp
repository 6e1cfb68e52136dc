#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kv::platform {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

int ReadWholeFile(const std::string& path, std::size_t maxBytes,
                  std::vector<unsigned char>& bytes) {
  // Non-blocking, so that opening a FIFO by mistake cannot wait for a writer; such files are
  // refused below.
  const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    bytes.clear();
    return errno;
  }
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) return EFBIG;

  // One byte beyond the expected size shows whether the file grew while being read. The bytes
  // already there are kept: they are read over, so filling them first would be wasted.
  std::size_t size = 0;
  bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  for (;;) {
    if (size == bytes.size()) {
      if (bytes.size() > maxBytes) return EFBIG;
      bytes.resize(bytes.size() * 2);
    }
    const ssize_t got = read(fd.get(), bytes.data() + size, bytes.size() - size);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    size += static_cast<std::size_t>(got);
  }
  bytes.resize(size);
  return size <= maxBytes ? 0 : EFBIG;
}

}  // namespace kv::platform
