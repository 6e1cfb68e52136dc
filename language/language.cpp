#include "language/language.h"

#include <langinfo.h>
#include <libintl.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#ifndef KIUVOLA_INSTALLED_LOCALE
#error "KIUVOLA_INSTALLED_LOCALE comes from the build"
#endif

namespace kv::language {

namespace {

std::string boundFolder;

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The catalogues' folder: a build tree's, beside the program, or the install's. The install's
// is given relative to the program's folder (so that the prefix stays movable) unless the build
// was told an absolute one.
std::string FindCatalogues(const std::string& programFolder) {
  const std::string beside = programFolder + "/locale";
  if (IsFolder(beside)) return beside;
  const std::string installed = KIUVOLA_INSTALLED_LOCALE;
  std::string folder = installed.front() == '/' ? installed : programFolder + "/" + installed;
  if (char* real = realpath(folder.c_str(), nullptr)) {
    folder = real;
    std::free(real);
  }
  return folder;
}

}  // namespace

void Start(const std::string& programFolder) {
  // A locale the system lacks for one category (LC_TIME, say) fails the whole of LC_ALL: the
  // two that the texts depend on are then taken alone.
  std::setlocale(LC_ALL, "C");
  if (std::setlocale(LC_ALL, "") == nullptr) {
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
  }
  std::setlocale(LC_NUMERIC, "C");

  // Xlib converts a window's title by the character type, and the C locale's cannot carry the
  // title's dash or its ä. Under any character set but UTF-8 the type is C.UTF-8's, which changes
  // nothing else the game does; the command line's texts still reach the terminal in its own set.
  const std::string codeset = nl_langinfo(CODESET);
  if (codeset != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
  bind_textdomain_codeset(kCommandDomain, codeset.c_str());
  bind_textdomain_codeset(kGameDomain, "UTF-8");

  boundFolder = FindCatalogues(programFolder);
  bindtextdomain(kGameDomain, boundFolder.c_str());
  bindtextdomain(kCommandDomain, boundFolder.c_str());
}

const std::string& CatalogueFolder() { return boundFolder; }

const char* GameText(const char* finnish) { return dgettext(kGameDomain, finnish); }

const char* CommandText(const char* english) { return dgettext(kCommandDomain, english); }

std::string Format(const char* pattern, ...) {
  std::va_list args;
  va_start(args, pattern);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string out;
  if (length > 0) {
    out.resize(static_cast<std::size_t>(length));
    std::vsnprintf(out.data(), out.size() + 1, pattern, again);
  }
  va_end(again);
  return out;
}

}  // namespace kv::language
