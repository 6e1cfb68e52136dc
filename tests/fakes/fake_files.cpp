/*
 * Swaps the platform's table of file calls for functions that log, ask the test's rule for an
 * errno, and otherwise pass the call on to the system. The table holds plain functions with no
 * object argument, so they find the rules, log and counts through `current`. That allows one Files
 * at a time, and it must outlive the code that calls through the table.
 */
#include "fakes/fake_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace kv::fake {

namespace {

Files* current = nullptr;
platform::FileCalls real;

int Failed(int error) {
  errno = error;
  return -1;
}

int OpenAt(int dir, const char* name, int flags, mode_t mode) {
  current->log.push_back(std::string("open ") + name);
  if (current->openat) {
    // A rule's 0 falls through to the system's own call; anything else becomes errno and -1, and
    // nothing is opened.
    if (const int error = current->openat(name, flags)) return Failed(error);
  }
  return real.openat(dir, name, flags, mode);
}

ssize_t Read(int fd, void* bytes, std::size_t size) {
  if (current->read) {
    if (const int error = current->read()) return Failed(error);
  }
  return real.read(fd, bytes, size);
}

ssize_t Write(int fd, const void* bytes, std::size_t size) {
  if (current->write) {
    if (const int error = current->write()) return Failed(error);
  }
  return real.write(fd, bytes, size);
}

int Fsync(int fd) {
  struct stat info {};
  // A failed fstat counts as a file. The log and the counts come before the rule, so an fsync made
  // to fail is counted too.
  const bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  current->log.push_back(folder ? "fsync folder" : "fsync file");
  ++(folder ? current->fsyncsOfFolders : current->fsyncsOfFiles);
  if (current->fsync) {
    if (const int error = current->fsync(folder)) return Failed(error);
  }
  return real.fsync(fd);
}

int Flock(int fd, int operation) {
  if (current->flock) {
    if (const int error = current->flock()) return Failed(error);
  }
  return real.flock(fd, operation);
}

int LinkAt(int fromDir, const char* from, int toDir, const char* to, int flags) {
  current->log.push_back(std::string("link ") + to);
  if (current->linkat) {
    if (const int error = current->linkat(to)) return Failed(error);
  }
  return real.linkat(fromDir, from, toDir, to, flags);
}

int RenameAt2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  current->log.push_back(std::string("rename ") + to);
  if (current->renameat2) {
    if (const int error = current->renameat2(to, flags)) return Failed(error);
  }
  return real.renameat2(fromDir, from, toDir, to, flags);
}

int UnlinkAt(int dir, const char* name, int flags) {
  current->log.push_back(std::string("unlink ") + name);
  return real.unlinkat(dir, name, flags);
}

}  // namespace

Files::Files() {
  real = platform::SystemCalls();
  current = this;
  // Filled by position, so the order must follow FileCalls' own.
  platform::Calls() =
      platform::FileCalls{OpenAt, Read, Write, Fsync, Flock, LinkAt, RenameAt2, UnlinkAt};
}

Files::~Files() {
  platform::Calls() = platform::SystemCalls();
  current = nullptr;
}

std::function<int()> Files::FirstTimes(int times, int error) {
  // Shared, because copies of a std::function must count down together. With times 2 the calls see
  // 2, 1, 0: error, error, then 0 from there on.
  auto left = std::make_shared<int>(times);
  return [left, error] { return (*left)-- > 0 ? error : 0; };
}

}  // namespace kv::fake
