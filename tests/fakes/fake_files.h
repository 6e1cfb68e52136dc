// The kept files' calls to the system, watched and made to fail: each call is the system's own
// unless a rule says otherwise, and every fsync is counted with what it synced.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/keep.h"

namespace kv::fake {

// Installs itself over platform::Calls() while it lives.
class Files {
 public:
  Files();
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // Each call in order, as "fsync file", "fsync folder", "rename NAME", "link NAME",
  // "unlink NAME", "open NAME".
  std::vector<std::string> log;
  int fsyncsOfFiles = 0;
  int fsyncsOfFolders = 0;

  // A rule answers the errno that the call fails with, or 0 to let it through.
  std::function<int(const std::string& name, int flags)> openat;
  std::function<int()> read;
  std::function<int()> write;
  std::function<int(bool folder)> fsync;
  std::function<int()> flock;
  std::function<int(const std::string& to)> linkat;
  std::function<int(const std::string& to, unsigned flags)> renameat2;

  // A rule that fails the first `times` calls with `error`, then lets them through.
  static std::function<int()> FirstTimes(int times, int error);
};

}  // namespace kv::fake
