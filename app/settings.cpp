/*
 * Joins the settings text routines to the file on disk. Loading reads the file in one go, up to a
 * size limit, and passes its text to ReadSettings; trouble comes back as messages, and the program
 * can go on with the options it has. Storing opens the folder, takes a lock, reads the current
 * text, edits it with WriteSetting and replaces the file, in that order, and gives up at the first
 * step that fails.
 */
#include "app/settings.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "app/config.h"
#include "language/language.h"
#include "platform/file.h"
#include "platform/keep.h"
#include "platform/result.h"

namespace kv::app {
namespace {

using language::CommandText;
using language::Format;

// Far more than any hand-written settings file: a larger one is not ours.
constexpr std::size_t kMaxBytes = 64 * 1024;

// The folder and the file's name in it.
std::pair<std::string, std::string> Split(const std::string& path) {
  // "/a/b.conf" gives "/a" and "b.conf", a bare "b.conf" gives "." as its folder, and "/b.conf"
  // keeps "/" where the cut would leave an empty name.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

std::optional<std::string> SettingsPath() {
  const std::optional<std::string> folder = platform::ConfigFolder();
  if (!folder) return std::nullopt;
  return *folder + "/kiuvola2004.conf";
}

std::vector<std::string> LoadSettings(const std::string& path, Options& options) {
  std::vector<unsigned char> bytes;
  const int error = platform::ReadWholeFile(path, kMaxBytes, bytes);
  if (error == ENOENT) return {};
  if (error != 0) {
    // These two codes get words of their own, since the system's text for them would not tell the
    // player what is wrong with the file.
    const std::string why = error == EINVAL ? std::string(CommandText("not a regular file"))
                            : error == EFBIG
                                ? std::string(CommandText("larger than a settings file"))
                                : std::string(std::strerror(error));
    return {Format(CommandText("%s: cannot be read (%s); the defaults are used"),
                   language::Printable(path).c_str(), why.c_str())};
  }
  // The view is good only while bytes lives, which is enough: ReadSettings answers with strings of
  // its own and stores only numbers, flags and buttons.
  return ReadSettings(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                      path, options);
}

Result<std::string> StoreSetting(const std::string& path, std::string_view name,
                                 std::string_view value) {
  const auto [where, file] = Split(path);
  Result<platform::KeptFolder> folder = platform::KeptFolder::Open(where);
  if (!folder) return Fail(folder.error());
  // Held in a local until the function returns, so reading, editing and replacing fall under one
  // lock. Letting it go earlier could lose another game's change made in between.
  const Result<platform::KeptLock> lock = platform::KeptLock::Take(*folder, file + ".lock");
  if (!lock) return Fail(lock.error());
  platform::RemoveLeftovers(*folder);
  // Read under the lock: a change that another game made before is kept.
  const Result<platform::KeptRead> read = platform::ReadKept(*folder, file, kMaxBytes);
  if (!read) return Fail(Format(CommandText("%s; it is left as it is"), read.error().c_str()));
  std::string text;
  // text stays empty for a missing or a set-aside file, so WriteSetting then makes a file of one
  // line, such as "mute=true".
  switch (read->state) {
    case platform::KeptRead::State::Missing:
      break;
    case platform::KeptRead::State::Read:
      text = read->bytes;
      break;
    case platform::KeptRead::State::Link:
      return Fail(Format(CommandText("%s is a symbolic link; the game reads it but does not "
                                     "replace it"),
                         language::Printable(path).c_str()));
    case platform::KeptRead::State::TooLarge:
      // Not ours to overwrite: kept aside, and a new file holds the setting.
      if (const Result<std::string> aside = platform::SetAside(*folder, file); !aside)
        return Fail(aside.error());
      break;
  }
  const Result<platform::Kept> kept =
      platform::ReplaceKept(*folder, file, WriteSetting(text, name, value));
  if (!kept) return Fail(kept.error());
  // Answered as a note and not a failure, because the new file is already in place.
  if (!kept->unsynced.empty())
    return Format(CommandText("kept, but perhaps not yet on disk (%s)"), kept->unsynced.c_str());
  return std::string();
}

}  // namespace kv::app
