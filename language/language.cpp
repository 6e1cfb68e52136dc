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

namespace {

// The length of the valid UTF-8 sequence that starts text[at], or 0: no overlong form, no
// surrogate, nothing beyond U+10FFFF.
std::size_t SequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the second byte's bounds
  unsigned char high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

// A character, given as its valid UTF-8, that a terminal may act on, or the escape's own backslash.
bool IsControl(std::string_view character) {
  const auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return lead < 0x20 || lead == 0x7F || lead == '\\';
  return lead == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0;  // U+0080 to U+009F
}

void AppendEscaped(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t valid = SequenceAt(text, at);
    const std::size_t length = valid == 0 ? 1 : valid;
    if (valid == 0 || IsControl(text.substr(at, valid))) {
      for (std::size_t i = 0; i < length; ++i)
        AppendEscaped(out, static_cast<unsigned char>(text[at + i]));
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

}  // namespace kv::language
