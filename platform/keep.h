// The files the game keeps for its player, and the one way each is kept:
//
//   1. the folder, made where missing (0700), opened once; every name after that is taken
//      relative to it, and no link inside it is followed, written through or removed;
//   2. the lock, taken with a bounded wait that lets the caller keep its window answering;
//   3. the file read whole; a read error is said and changes nothing, and only a file read whole
//      whose contents are wrong is set aside, under a name that never replaces another;
//   4. the new contents in a new file (0600) of a form only the game makes, fsync'd, renamed
//      into place, and the folder fsync'd;
//   5. under the lock, the new files that a killed game left behind, once they are a minute old.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace kv::platform {

// $XDG_DATA_HOME/kiuvola2004, else $HOME/.local/share/kiuvola2004 (a relative XDG value is
// ignored, as the XDG rules say; "/" is a folder like any other). None when neither gives an
// absolute folder.
std::optional<std::string> DataFolder();
// $XDG_CONFIG_HOME/kiuvola2004, else $HOME/.config/kiuvola2004. None likewise.
std::optional<std::string> ConfigFolder();

// The calls to the system that the kept files make, each replaceable by the tests (fakes/
// fake_files.h) to count them or make them fail. Errors as the system's: -1 and errno.
struct FileCalls {
  int (*openat)(int dir, const char* name, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* bytes, std::size_t size);
  ssize_t (*write)(int fd, const void* bytes, std::size_t size);
  int (*fsync)(int fd);
  int (*flock)(int fd, int operation);
  int (*linkat)(int fromDir, const char* from, int toDir, const char* to, int flags);
  int (*renameat2)(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
  int (*unlinkat)(int dir, const char* name, int flags);
};
// The calls in use: the system's unless a test replaced them.
FileCalls& Calls();
// The system's own.
FileCalls SystemCalls();

// Makes the folder and any missing parents, mode 0700 for those it makes whatever the umask.
Result<void> MakeFolders(const std::string& folder);

// An open folder of the game's, and the names in it.
class KeptFolder {
 public:
  KeptFolder() = default;
  KeptFolder(KeptFolder&& other) noexcept;
  KeptFolder& operator=(KeptFolder&& other) noexcept;
  KeptFolder(const KeptFolder&) = delete;
  KeptFolder& operator=(const KeptFolder&) = delete;
  ~KeptFolder();

  // The folder at path, made where missing. Links on the way to it, and the folder itself being
  // a link, are followed: a player may keep it elsewhere.
  static Result<KeptFolder> Open(const std::string& path);
  // The folder `name` inside this one, made where missing. A link there is not used.
  Result<KeptFolder> Inside(const std::string& name) const;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // The name as the player would write it, for messages: language::Printable, so that odd bytes
  // in it are escaped.
  std::string PathOf(std::string_view name) const;

 private:
  int fd_ = -1;
  std::string path_;
};

// Called between the polls of a lock that another process holds (every 10 ms or so): the caller
// keeps its window answering there. It answers false to stop waiting at once.
using LockWait = std::function<bool()>;
constexpr int kLockWaitMillis = 2000;

// An exclusive advisory lock (flock) on the file `name` in the folder, created 0600 where
// missing, held until this goes.
class KeptLock {
 public:
  KeptLock() = default;
  KeptLock(KeptLock&& other) noexcept;
  KeptLock& operator=(KeptLock&& other) noexcept;
  KeptLock(const KeptLock&) = delete;
  KeptLock& operator=(const KeptLock&) = delete;
  ~KeptLock();

  // Polls the lock until it is free, for at most waitMillis, calling wait between the polls.
  // Fails with the reason: the lock is a link or not a regular file, it stayed taken, the wait
  // was stopped, or the system said no.
  static Result<KeptLock> Take(const KeptFolder& folder, const std::string& name,
                               const LockWait& wait = {}, int waitMillis = kLockWaitMillis);

 private:
  int fd_ = -1;
};

// A kept file as it was read.
struct KeptRead {
  enum class State {
    Missing,   // no file of that name
    Read,      // read whole: bytes
    Link,      // a link, read through it whole: bytes; it is never replaced
    TooLarge,  // a regular file larger than the bound: not one of ours
  };
  State state = State::Missing;
  std::string bytes;
};
// Reads the file `name` in the folder whole, within maxBytes. A failure (anything but a regular
// file, or what opening or reading it said; EINTR is tried again) leaves the file as it is.
Result<KeptRead> ReadKept(const KeptFolder& folder, const std::string& name, std::size_t maxBytes);

// A file put in place. `unsynced` says why the folder could not be synced after the rename
// succeeded: the file is in place, but perhaps not yet on disk.
struct Kept {
  std::string name;
  std::string unsynced;
};
// Replaces the file `name` with contents (steps 4 above). A link there is not replaced. On
// failure the old file is as it was and the new one is gone.
Result<Kept> ReplaceKept(const KeptFolder& folder, const std::string& name,
                         std::string_view contents);
// Puts contents under a new name, one that makeName gives and that no file has yet
// (renameat2 with RENAME_NOREPLACE; a name taken is tried again with the next one).
Result<Kept> PutNew(const KeptFolder& folder, const std::function<std::string()>& makeName,
                    std::string_view contents);

// Moves a file whose contents are wrong aside, as name + ".damaged-YYYYMMDDTHHMMSSZ" (UTC now;
// "-2", "-3" ... while that name is taken). It never replaces a file: a hard link, or where the
// file system has none, a rename that refuses to replace. Answers the new name.
Result<std::string> SetAside(const KeptFolder& folder, const std::string& name);

// The names in the folder that are regular files (no links, folders or devices).
std::vector<std::string> RegularFiles(const KeptFolder& folder);
// Removes the regular file `name`, if it was last changed at least olderThan seconds ago.
// Never a link or anything else. True when it went.
bool RemoveIfOlder(const KeptFolder& folder, const std::string& name, int olderThan);
// The new files that a killed game left behind, of the form only the game makes, a minute old:
// call it under the folder's lock.
void RemoveLeftovers(const KeptFolder& folder);

// The form of the game's new files: ".kiuvola2004-" + 16 hexadecimal digits + ".new".
bool IsNewFileName(std::string_view name);
// count random bytes as hexadecimal digits (getrandom).
std::string RandomHex(std::size_t count);

}  // namespace kv::platform
