#include "platform/keep.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "language/language.h"

namespace kv::platform {

namespace {

using language::CommandText;
using language::Format;

std::string Reason(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// An environment variable's value when it names an absolute folder, without trailing slashes;
// empty otherwise.
std::string AbsoluteFolder(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  std::string folder = value;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder == "/" ? std::string() : folder;
}

std::string KeptFolder(const char* xdgName, const char* underHome) {
  if (std::string base = AbsoluteFolder(xdgName); !base.empty()) return base + "/kiuvola2004";
  std::string home = AbsoluteFolder("HOME");
  if (home.empty()) return {};
  return home + "/" + underHome + "/kiuvola2004";
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

bool SyncFolder(const std::string& folder, std::string& error) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = Reason(Format(CommandText("cannot open %s"), folder.c_str()), errno);
    return false;
  }
  const bool synced = fsync(fd) == 0 || errno == EINVAL;  // some file systems sync no folders
  if (!synced) error = Reason(Format(CommandText("cannot sync %s"), folder.c_str()), errno);
  close(fd);
  return synced;
}

}  // namespace

std::string DataFolder() { return KeptFolder("XDG_DATA_HOME", ".local/share"); }

std::string ConfigFolder() { return KeptFolder("XDG_CONFIG_HOME", ".config"); }

bool MakeFolders(const std::string& folder, std::string& error) {
  if (folder.empty()) {
    error = CommandText("no folder");
    return false;
  }
  // Each prefix that ends before a slash, then the folder itself.
  for (std::size_t end = 1; end <= folder.size(); ++end) {
    if (end < folder.size() && folder[end] != '/') continue;
    const std::string part = folder.substr(0, end);
    if (mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
    error = Reason(Format(CommandText("cannot make %s"), part.c_str()), errno);
    return false;
  }
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = Reason(Format(CommandText("cannot make %s"), folder.c_str()),
                   stat(folder.c_str(), &info) != 0 ? errno : ENOTDIR);
    return false;
  }
  return true;
}

int Lock(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = Reason(Format(CommandText("cannot open %s"), path.c_str()), errno);
    return -1;
  }
  while (flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    error = Reason(Format(CommandText("cannot lock %s"), path.c_str()), errno);
    close(fd);
    return -1;
  }
  return fd;
}

void Unlock(int fd) {
  if (fd >= 0) close(fd);  // closing the last descriptor releases the lock
}

bool ReplaceFile(const std::string& path, std::string_view contents, std::string& error) {
  std::string pattern = path + ".new-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    error = Reason(Format(CommandText("cannot write beside %s"), path.c_str()), errno);
    return false;
  }
  const std::string temporary = name.data();
  auto fail = [&](const std::string& what) {
    error = Reason(what, errno);
    close(fd);
    unlink(temporary.c_str());
    return false;
  };
  if (fchmod(fd, 0644) != 0)
    return fail(Format(CommandText("cannot set the mode of %s"), temporary.c_str()));
  if (!WriteAll(fd, contents))
    return fail(Format(CommandText("cannot write %s"), temporary.c_str()));
  if (fsync(fd) != 0) return fail(Format(CommandText("cannot sync %s"), temporary.c_str()));
  if (close(fd) != 0) {
    error = Reason(Format(CommandText("cannot write %s"), temporary.c_str()), errno);
    unlink(temporary.c_str());
    return false;
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    error = Reason(Format(CommandText("cannot rename %s to %s"), temporary.c_str(), path.c_str()),
                   errno);
    unlink(temporary.c_str());
    return false;
  }
  // The file is in place; only its lasting a power cut is still open.
  return SyncFolder(FolderOf(path), error);
}

std::string SetAside(const std::string& path, std::string& error) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = path + ".damaged-" + stamp;
  for (int n = 1; n < 10000; ++n) {
    const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
    // A hard link never replaces a name that is taken; the old name then goes.
    if (link(path.c_str(), aside.c_str()) == 0) {
      if (unlink(path.c_str()) != 0) {
        error = Reason(Format(CommandText("cannot remove %s"), path.c_str()), errno);
        unlink(aside.c_str());
        return {};
      }
      std::string synced;
      SyncFolder(FolderOf(path), synced);
      return aside;
    }
    if (errno == EEXIST) continue;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) {
      error =
          Reason(Format(CommandText("cannot rename %s to %s"), path.c_str(), aside.c_str()), errno);
      return {};
    }
    // No hard links here: a rename that refuses to replace.
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
      return aside;
    if (errno == EEXIST) continue;
    error =
        Reason(Format(CommandText("cannot rename %s to %s"), path.c_str(), aside.c_str()), errno);
    return {};
  }
  error = Format(CommandText("cannot find a free name beside %s"), path.c_str());
  return {};
}

}  // namespace kv::platform
