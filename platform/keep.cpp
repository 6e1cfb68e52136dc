/*
 * Stores contents by writing them to a new file under a random name, syncing it, renaming it to
 * its final name and syncing the folder last. Names inside a folder are resolved against the
 * descriptor that a KeptFolder holds open, so that folder is opened first. The writing and
 * removing functions take no lock themselves: holding a KeptLock around them is up to the caller.
 * Reading and setting aside work on the same folder descriptor, and failures come back as a Result
 * with a text for the player.
 */
#include "platform/keep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "language/language.h"

namespace kv::platform {

namespace {

using language::CommandText;
using language::Format;
using language::Printable;

constexpr std::string_view kNewPrefix = ".kiuvola2004-";
constexpr std::string_view kNewSuffix = ".new";
constexpr std::size_t kNewRandomBytes = 8;
// Counted from the file's last change; a younger one may belong to a write that is still under
// way.
constexpr int kLeftoverSeconds = 60;

std::string Reason(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// An environment variable's value when it names an absolute folder, without trailing slashes
// ("/" becomes empty, so that names joined to it begin with one slash); nothing otherwise.
bool AbsoluteFolder(const char* name, std::string& folder) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return false;
  folder = value;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return true;
}

// A usable XDG variable wins, and HOME is looked at only without one. With XDG_DATA_HOME set to
// "/" the base is empty and the answer is "/kiuvola2004"; with only HOME=/home/player it is
// "/home/player/.local/share/kiuvola2004".
std::optional<std::string> FolderFor(const char* xdgName, const char* underHome) {
  std::string base;
  if (AbsoluteFolder(xdgName, base)) return base + "/kiuvola2004";
  if (!AbsoluteFolder("HOME", base)) return std::nullopt;
  return base + "/" + underHome + "/kiuvola2004";
}

// The C library's openat takes a variable argument list, so its address does not fit the
// four-parameter pointer in FileCalls; this wrapper does.
int SystemOpenAt(int dir, const char* name, int flags, mode_t mode) {
  return openat(dir, name, flags, mode);
}
int SystemRenameAt2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  return renameat2(fromDir, from, toDir, to, flags);
}

// Shared by the whole process: a replacement made through Calls() takes effect for every later
// call made through this table.
FileCalls calls = SystemCalls();

// openat, tried again on EINTR.
int OpenAt(int dir, const std::string& name, int flags, mode_t mode = 0) {
  for (;;) {
    // Without O_CLOEXEC a program started by exec would inherit the descriptor, and an inherited
    // lock descriptor would keep the flock held after KeptLock closed its own.
    const int fd = calls.openat(dir, name.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// -1 stands for no descriptor, so default-made and moved-from owners can be closed like the
// others.
void Close(int fd) {
  if (fd >= 0) close(fd);
}

// A write may take only part of the bytes: if 4 of 10 go, the view moves on by 4 and the next
// round offers the other 6. On false, errno holds the reason.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = calls.write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write of 0 bytes sets no errno and would make this loop spin, so it is turned into an
    // error that the caller can report.
    if (wrote == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

// The folder's entries synced; some file systems sync no folders (EINVAL), which is no failure.
std::string SyncFolder(const KeptFolder& folder) {
  // An empty answer means success. The text is an answer and not a failure because the rename has
  // already happened by the time this runs; it ends up in Kept::unsynced.
  if (calls.fsync(folder.fd()) == 0 || errno == EINVAL) return {};
  return Reason(Format(CommandText("cannot sync %s"), Printable(folder.path()).c_str()), errno);
}

// The name itself is examined, not its target, so a dangling link counts too. A name that is
// missing or cannot be examined answers false.
bool IsLink(const KeptFolder& folder, const std::string& name) {
  struct stat info {};
  return fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(info.st_mode);
}

// A new file of the game's own form, written whole and synced, closed. Answers its name.
Result<std::string> WriteNewFile(const KeptFolder& folder, std::string_view contents) {
  std::string name;
  int fd = -1;
  // Only a name that is taken (EEXIST) leads to another random one, 16 at most; any other error
  // ends the loop at once.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    name = std::string(kNewPrefix) + RandomHex(kNewRandomBytes) + std::string(kNewSuffix);
    // O_EXCL fails if the name exists in any form, a link included, so nothing already there is
    // ever opened and written into.
    fd = OpenAt(folder.fd(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0)
    return Fail(
        Reason(Format(CommandText("cannot write in %s"), Printable(folder.path()).c_str()), errno));
  // errno is copied before closing and unlinking can overwrite it. The unfinished file is then
  // removed, so that a failed write does not leave it in the folder.
  auto fail = [&](const std::string& what) {
    const int error = errno;
    Close(fd);
    calls.unlinkat(folder.fd(), name.c_str(), 0);
    return Fail(Reason(what, error));
  };
  // 0600 whatever the umask.
  if (fchmod(fd, 0600) != 0)
    return fail(Format(CommandText("cannot set the mode of %s"), folder.PathOf(name).c_str()));
  if (!WriteAll(fd, contents))
    return fail(Format(CommandText("cannot write %s"), folder.PathOf(name).c_str()));
  // This has to come before the caller's rename: were the rename to reach the disk ahead of the
  // data, a power cut could leave the final name on an empty or partial file.
  if (calls.fsync(fd) != 0)
    return fail(Format(CommandText("cannot sync %s"), folder.PathOf(name).c_str()));
  if (close(fd) != 0) {
    // Linux gives up the descriptor even when close reports an error, and the number may already
    // belong to another file. With -1 here, fail does not close it a second time.
    fd = -1;
    return fail(Format(CommandText("cannot write %s"), folder.PathOf(name).c_str()));
  }
  return name;
}

std::string StampNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // The stamp takes 16 characters and a terminator, so 32 leaves room.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return stamp;
}

// Uses the wall clock in whole seconds, with the limit itself included: at 60, a file changed 60
// seconds ago counts. A change time in the future gives a negative age and so answers false.
bool OlderThan(const struct stat& info, int seconds) {
  return std::time(nullptr) - info.st_mtim.tv_sec >= seconds;
}

}  // namespace

std::optional<std::string> DataFolder() { return FolderFor("XDG_DATA_HOME", ".local/share"); }

std::optional<std::string> ConfigFolder() { return FolderFor("XDG_CONFIG_HOME", ".config"); }

FileCalls SystemCalls() {
  return FileCalls{SystemOpenAt, ::read,   ::write,         ::fsync,
                   ::flock,      ::linkat, SystemRenameAt2, ::unlinkat};
}

FileCalls& Calls() { return calls; }

Result<void> MakeFolders(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return Fail(CommandText("no folder to keep files in"));
  // Each prefix that ends before a slash, then the folder itself.
  for (std::size_t end = 1; end <= folder.size(); ++end) {
    // For "/a/b" this lets through end 2 ("/a") and end 4 ("/a/b"). A doubled slash only yields
    // "/a/" as an extra step, which already exists by then.
    if (end < folder.size() && folder[end] != '/') continue;
    const std::string part = folder.substr(0, end);
    if (mkdir(part.c_str(), 0700) == 0) {
      chmod(part.c_str(), 0700);  // whatever the umask
      continue;
    }
    // What exists is not examined here. A plain file in the middle makes the next mkdir fail with
    // ENOTDIR, and one at the end is caught by the S_ISDIR test below.
    if (errno == EEXIST) continue;
    return Fail(Reason(Format(CommandText("cannot make %s"), Printable(part).c_str()), errno));
  }
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0)
    return Fail(Reason(Format(CommandText("cannot make %s"), Printable(folder).c_str()), errno));
  if (!S_ISDIR(info.st_mode))
    return Fail(Reason(Format(CommandText("cannot make %s"), Printable(folder).c_str()), ENOTDIR));
  return Ok();
}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
KeptFolder::KeptFolder(KeptFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

KeptFolder& KeptFolder::operator=(KeptFolder&& other) noexcept {
  // Without this test, moving an object onto itself would close the very descriptor it goes on to
  // keep.
  if (this != &other) {
    Close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

KeptFolder::~KeptFolder() { Close(fd_); }

Result<KeptFolder> KeptFolder::Open(const std::string& path) {
  if (Result<void> made = MakeFolders(path); !made) return Fail(made.error());
  KeptFolder folder;
  folder.path_ = path;
  folder.fd_ = OpenAt(AT_FDCWD, path, O_RDONLY | O_DIRECTORY);
  if (folder.fd_ < 0)
    return Fail(Reason(Format(CommandText("cannot open %s"), Printable(path).c_str()), errno));
  return folder;
}

Result<KeptFolder> KeptFolder::Inside(const std::string& name) const {
  KeptFolder folder;
  folder.path_ = path_ + "/" + name;
  // Only a folder made here has its mode set; one that was there before keeps the mode it has.
  if (mkdirat(fd_, name.c_str(), 0700) == 0) {
    fchmodat(fd_, name.c_str(), 0700, 0);
  } else if (errno != EEXIST) {
    return Fail(
        Reason(Format(CommandText("cannot make %s"), Printable(folder.path_).c_str()), errno));
  }
  folder.fd_ = OpenAt(fd_, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (folder.fd_ < 0) {
    // With O_DIRECTORY and O_NOFOLLOW together, Linux reports a link as ENOTDIR and not ELOOP, so
    // the name is examined as well to give the player the real reason.
    if (errno == ELOOP || IsLink(*this, name))
      return Fail(Format(CommandText("%s is a symbolic link; the game keeps nothing through it"),
                         Printable(folder.path_).c_str()));
    return Fail(
        Reason(Format(CommandText("cannot open %s"), Printable(folder.path_).c_str()), errno));
  }
  return folder;
}

// For messages only: Printable may change bytes, so the answer must not be used to open or rename
// anything.
std::string KeptFolder::PathOf(std::string_view name) const {
  return Printable(path_ + "/" + std::string(name));
}

KeptLock::KeptLock(KeptLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

KeptLock& KeptLock::operator=(KeptLock&& other) noexcept {
  if (this != &other) {
    Close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

KeptLock::~KeptLock() { Close(fd_); }  // closing the last descriptor releases the lock

// Polls without blocking, since a blocked flock could neither keep to waitMillis nor call wait.
// The first try comes before the clock is checked, so a waitMillis of 0 still tries once. Each
// call opens the file anew, so a second Take in the same process conflicts with the first. The
// file stays after release: were it deleted, one process could lock the old file while another
// locked a new one of the same name.
Result<KeptLock> KeptLock::Take(const KeptFolder& folder, const std::string& name,
                                const LockWait& wait, int waitMillis) {
  const std::string path = folder.PathOf(name);
  KeptLock lock;
  lock.fd_ = OpenAt(folder.fd(), name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (lock.fd_ < 0) {
    if (errno == ELOOP)
      return Fail(Format(CommandText("%s is a symbolic link, not a lock"), path.c_str()));
    return Fail(Reason(Format(CommandText("cannot open %s"), path.c_str()), errno));
  }
  struct stat info {};
  if (fstat(lock.fd_, &info) != 0)
    return Fail(Reason(Format(CommandText("cannot open %s"), path.c_str()), errno));
  if (!S_ISREG(info.st_mode))
    return Fail(Format(CommandText("%s is not a regular file, not a lock"), path.c_str()));
  timespec start{};
  // The monotonic clock is unaffected by changes to the time of day, which could otherwise stretch
  // or cut short the wait.
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (calls.flock(lock.fd_, LOCK_EX | LOCK_NB) == 0) return lock;
    if (errno != EWOULDBLOCK && errno != EINTR)
      return Fail(Reason(Format(CommandText("cannot lock %s"), path.c_str()), errno));
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and still add up: from 5.9 s to 6.1 s gives 1000 - 800 =
    // 200 ms.
    const long long waited =
        (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (waited >= waitMillis) {
      // Rounded to the nearest second for the message: 2000 ms reads as 2, 1499 ms as 1.
      return Fail(Format(CommandText("%s stayed locked by another game for %d s"), path.c_str(),
                         (waitMillis + 500) / 1000));
    }
    // The default wait is empty, and calling an empty std::function throws, so it is tested first.
    if (wait && !wait())
      return Fail(Format(CommandText("the game ended while waiting for %s"), path.c_str()));
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

Result<KeptRead> ReadKept(const KeptFolder& folder, const std::string& name, std::size_t maxBytes) {
  const std::string path = folder.PathOf(name);
  KeptRead read;
  // Non-blocking, so that a FIFO put there cannot wait for a writer; it is refused below.
  int fd = OpenAt(folder.fd(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0 && errno == ELOOP) {
    // The first open refused the link; this one follows it. The state set here is what later tells
    // the caller that the bytes came through a link.
    read.state = KeptRead::State::Link;
    fd = OpenAt(folder.fd(), name, O_RDONLY | O_NONBLOCK);
  }
  if (fd < 0) {
    // A missing name is an ordinary answer, but a link whose target is missing is a failure: the
    // name is taken, and Missing would say otherwise.
    if (errno == ENOENT && read.state != KeptRead::State::Link) return read;
    return Fail(Reason(Format(CommandText("cannot read %s"), path.c_str()), errno));
  }
  struct FdGuard {
    int fd;
    ~FdGuard() { close(fd); }
  } guard{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0)
    return Fail(Reason(Format(CommandText("cannot read %s"), path.c_str()), errno));
  if (!S_ISREG(info.st_mode))
    return Fail(Format(CommandText("cannot read %s: not a regular file"), path.c_str()));
  // Checked before the buffer is made, so that a huge file costs no memory.
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
    read.state = KeptRead::State::TooLarge;
    return read;
  }
  // One byte beyond the expected size shows whether the file grew while being read.
  std::size_t size = 0;
  // A file of 100 bytes gets a buffer of 101: one read brings 100, the next finds the end with 1
  // byte free. If the file grew, the buffer fills up and is doubled to 202.
  read.bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  for (;;) {
    if (size == read.bytes.size()) {
      // The buffer is full here, so its size is the number of bytes read. Refusing now also means
      // that no doubling goes beyond twice maxBytes.
      if (read.bytes.size() > maxBytes) {
        read.state = KeptRead::State::TooLarge;
        read.bytes.clear();
        return read;
      }
      read.bytes.resize(read.bytes.size() * 2);
    }
    const ssize_t got = calls.read(fd, read.bytes.data() + size, read.bytes.size() - size);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(Reason(Format(CommandText("cannot read %s"), path.c_str()), errno));
    }
    size += static_cast<std::size_t>(got);
  }
  read.bytes.resize(size);
  // A doubled buffer can pass the bound without being full: with maxBytes 100, a file that was 63
  // bytes long and grew to 110 ends in a buffer of 128, and only this test catches it.
  if (size > maxBytes) {
    read.state = KeptRead::State::TooLarge;
    read.bytes.clear();
    return read;
  }
  if (read.state != KeptRead::State::Link) read.state = KeptRead::State::Read;
  return read;
}

Result<Kept> ReplaceKept(const KeptFolder& folder, const std::string& name,
                         std::string_view contents) {
  // A rename would put the new file in place of the link itself and leave its target with the old
  // contents, so a link is refused before anything is written.
  if (IsLink(folder, name)) {
    return Fail(Format(CommandText("%s is a symbolic link; the game does not replace it"),
                       folder.PathOf(name).c_str()));
  }
  Result<std::string> written = WriteNewFile(folder, contents);
  if (!written) return Fail(written.error());
  // The rename replaces the old file in one step: whoever opens the name gets the old contents or
  // the new, never a part. Until then the old file is untouched.
  if (calls.renameat2(folder.fd(), written->c_str(), folder.fd(), name.c_str(), 0) != 0) {
    const int error = errno;
    calls.unlinkat(folder.fd(), written->c_str(), 0);
    return Fail(Reason(Format(CommandText("cannot rename %s to %s"),
                              folder.PathOf(*written).c_str(), folder.PathOf(name).c_str()),
                       error));
  }
  // The file is in place; only its lasting a power cut is still open.
  return Kept{name, SyncFolder(folder)};
}

// The contents are written once, and only the rename is repeated. makeName should give a different
// name at each call, or all 16 tries meet the same taken one.
Result<Kept> PutNew(const KeptFolder& folder, const std::function<std::string()>& makeName,
                    std::string_view contents) {
  Result<std::string> written = WriteNewFile(folder, contents);
  if (!written) return Fail(written.error());
  // Starting from EEXIST lets the loop run its first round; if it is still EEXIST after the last,
  // the failure below reports it.
  int error = EEXIST;
  std::string name;
  for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
    name = makeName();
    // RENAME_NOREPLACE checks and renames in one step. A separate look beforehand would leave a
    // gap in which another process could take the name.
    error = calls.renameat2(folder.fd(), written->c_str(), folder.fd(), name.c_str(),
                            RENAME_NOREPLACE) == 0
                ? 0
                : errno;
  }
  if (error != 0) {
    calls.unlinkat(folder.fd(), written->c_str(), 0);
    return Fail(Reason(Format(CommandText("cannot rename %s to %s"),
                              folder.PathOf(*written).c_str(), folder.PathOf(name).c_str()),
                       error));
  }
  return Kept{name, SyncFolder(folder)};
}

Result<std::string> SetAside(const KeptFolder& folder, const std::string& name) {
  const std::string base = name + ".damaged-" + StampNow();
  const int dir = folder.fd();
  // Tries the plain stamped name first, then "-2" up to "-9999"; several files set aside within
  // one second share the same stamp.
  for (int n = 1; n < 10000; ++n) {
    const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
    // A hard link never replaces a name that is taken; the old name then goes.
    if (calls.linkat(dir, name.c_str(), dir, aside.c_str(), 0) == 0) {
      // For a moment the file has both names, so being stopped here loses nothing.
      if (calls.unlinkat(dir, name.c_str(), 0) != 0) {
        const int error = errno;
        // The old name could not be removed, so the new one is taken back and the folder is as it
        // was before the call.
        calls.unlinkat(dir, aside.c_str(), 0);
        return Fail(
            Reason(Format(CommandText("cannot remove %s"), folder.PathOf(name).c_str()), error));
      }
      SyncFolder(folder);
      return aside;
    }
    if (errno == EEXIST) continue;
    // These errors mean that no hard link can be made here, for instance EMLINK for a file that
    // already has as many as it may; a rename can still work. Other errors end the attempt.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS) {
      return Fail(Reason(Format(CommandText("cannot rename %s to %s"), folder.PathOf(name).c_str(),
                                folder.PathOf(aside).c_str()),
                         errno));
    }
    // No hard links here: a rename that refuses to replace.
    if (calls.renameat2(dir, name.c_str(), dir, aside.c_str(), RENAME_NOREPLACE) == 0) {
      SyncFolder(folder);
      return aside;
    }
    if (errno == EEXIST) continue;
    return Fail(Reason(Format(CommandText("cannot rename %s to %s"), folder.PathOf(name).c_str(),
                              folder.PathOf(aside).c_str()),
                       errno));
  }
  return Fail(
      Format(CommandText("cannot find a free name beside %s"), folder.PathOf(name).c_str()));
}

std::vector<std::string> RegularFiles(const KeptFolder& folder) {
  std::vector<std::string> names;
  // closedir will close this descriptor, so the folder's own cannot be handed over. Opening "."
  // also gives a read position of its own, which a dup would share.
  const int fd = OpenAt(folder.fd(), ".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) return names;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return names;
  }
  while (const dirent* entry = readdir(dir)) {
    struct stat info {};
    // A name that vanished since it was listed fails here and is left out.
    if (fstatat(folder.fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode))
      names.emplace_back(entry->d_name);
  }
  closedir(dir);
  return names;
}

bool RemoveIfOlder(const KeptFolder& folder, const std::string& name, int olderThan) {
  struct stat info {};
  if (fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(info.st_mode) || !OlderThan(info, olderThan))
    return false;
  return calls.unlinkat(folder.fd(), name.c_str(), 0) == 0;
}

void RemoveLeftovers(const KeptFolder& folder) {
  // The list is complete before the first removal, so deleting does not disturb the reading of the
  // folder. The name's form spares other files, and the age spares a new file still being written.
  for (const std::string& name : RegularFiles(folder)) {
    if (IsNewFileName(name)) RemoveIfOlder(folder, name, kLeftoverSeconds);
  }
}

bool IsNewFileName(std::string_view name) {
  // 13 + 16 + 4 = 33 characters. This must come first: for a name shorter than the suffix, the
  // subtraction below would wrap around and substr would throw.
  if (name.size() != kNewPrefix.size() + 2 * kNewRandomBytes + kNewSuffix.size()) return false;
  if (name.substr(0, kNewPrefix.size()) != kNewPrefix) return false;
  if (name.substr(name.size() - kNewSuffix.size()) != kNewSuffix) return false;
  for (char c : name.substr(kNewPrefix.size(), 2 * kNewRandomBytes)) {
    // Capitals are refused because RandomHex writes lower-case digits only.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string RandomHex(std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = getrandom(bytes.data() + got, count - got, 0);
    // getrandom may deliver fewer bytes than asked for, so the loop goes on from where it stopped.
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      // No random source: the clock's nanoseconds still make a collision unlikely, and every
      // name that collides is tried again.
      timespec now{};
      clock_gettime(CLOCK_REALTIME, &now);
      for (; got < count; ++got)
        bytes[got] = static_cast<char>((now.tv_nsec >> (got % 4 * 8)) ^ got);
    }
  }
  std::string hex;
  static constexpr char kDigits[] = "0123456789abcdef";
  for (const char c : bytes) {
    // char may be signed, and a negative value would index before the digits. As unsigned, the
    // byte 0xA7 gives "a" and then "7", so count bytes make twice as many digits.
    const auto u = static_cast<unsigned char>(c);
    hex += kDigits[u >> 4];
    hex += kDigits[u & 15];
  }
  return hex;
}

}  // namespace kv::platform
