#include "app/settings.h"

#include <cerrno>
#include <cstring>

#include "app/config.h"
#include "language/language.h"
#include "platform/file.h"
#include "platform/keep.h"

namespace kv::app {
namespace {

// Far more than any hand-written settings file: a larger one is not ours.
constexpr std::size_t kMaxBytes = 64 * 1024;

// The file's text: 0 and the text, or the errno of why it cannot be read (ENOENT: missing).
int ReadText(const std::string& path, std::string& text) {
  std::vector<unsigned char> bytes;
  const int error = platform::ReadWholeFile(path, kMaxBytes, bytes);
  text.assign(bytes.begin(), bytes.end());
  return error;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

std::string SettingsPath() {
  const std::string folder = platform::ConfigFolder();
  return folder.empty() ? std::string() : folder + "/kiuvola2004.conf";
}

std::vector<std::string> LoadSettings(const std::string& path, Options& options) {
  std::string text;
  const int error = ReadText(path, text);
  if (error == ENOENT) return {};
  if (error != 0) {
    return {
        language::Format(language::CommandText("%s: cannot be read (%s); the defaults are used"),
                         path.c_str(), std::strerror(error))};
  }
  return ReadSettings(text, path, options);
}

std::string StoreSetting(const std::string& path, std::string_view name, std::string_view value) {
  std::string error;
  if (!platform::MakeFolders(FolderOf(path), error)) return error;
  const int lock = platform::Lock(path + ".lock", error);
  if (lock < 0) return error;
  std::string text;
  const int unreadable = ReadText(path, text);
  if (unreadable != 0 && unreadable != ENOENT) {
    // Not ours to overwrite: kept aside, and a new file holds the setting.
    text.clear();
    if (platform::SetAside(path, error).empty()) {
      platform::Unlock(lock);
      return error;
    }
  }
  const bool written = platform::ReplaceFile(path, WriteSetting(text, name, value), error);
  platform::Unlock(lock);
  return written ? std::string() : error;
}

}  // namespace kv::app
