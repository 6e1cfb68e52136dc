// The player's language: the locale, set once at the start, and the lookups of the two kinds of
// text the program has.
//
// The game's own texts (its titles beyond the plain "Kiuvola 2004", its panels) are written in
// Finnish and have an English catalogue; the command line's (--help, --scores, the lines on
// stderr) are written in English and have a Finnish catalogue. Where no catalogue of the player's
// language is found (under the C and POSIX locales, under a language the game does not speak, or
// with the catalogues missing) each lookup answers its own source text.
//
// Plain C++ over the C library's gettext, with no other library: the command line uses it as the
// game does.
#pragma once

#include <string>
#include <string_view>

namespace kv::language {

// The two text domains, each a catalogue DOMAIN.mo in FOLDER/LANG/LC_MESSAGES/.
inline constexpr const char* kGameDomain = "kiuvola2004-game";  // written in Finnish
inline constexpr const char* kCommandDomain = "kiuvola2004";    // written in English

// Sets the locale from the environment (LC_ALL, the LC_ categories and LANG, as the C library
// reads them) and binds both domains to the catalogues' folder. Once at the start, before any
// thread: the C library's locale is the whole program's.
// - LC_NUMERIC stays "C": a number printed keeps its decimal point.
// - The character type is UTF-8 under every locale, C included, so that a title's dash and ä
//   reach the window system as they are; the game's texts come out in UTF-8, the command line's
//   in the character set of the player's own locale.
// - The catalogues are looked for beside the program (a build tree's programFolder/locale), and
//   then where an install puts them (its share/locale, found from programFolder).
void Start(const std::string& programFolder);

// The folder the domains were bound to; empty before Start.
const std::string& CatalogueFolder();

// A text marked for its catalogue but not looked up here: for constants, looked up where used
// with GameText or CommandText.
constexpr const char* GameMark(const char* finnish) { return finnish; }
constexpr const char* CommandMark(const char* english) { return english; }

// A game text in the player's language: finnish itself where no catalogue applies.
[[gnu::format_arg(1)]] const char* GameText(const char* finnish);
// A command line text in the player's language: english itself where no catalogue applies.
[[gnu::format_arg(1)]] const char* CommandText(const char* english);

// printf into a string, for the patterns the lookups answer ("option %s takes no value"). The
// compiler checks the arguments against the source text, and msgfmt each translation against it.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* pattern, ...);

// A text from outside the program (a file's line or name, an argument, a variable) as a message
// may show it on a terminal or a screen: valid UTF-8 as it is ("Lämpö"), but each byte of a
// control character (C0, DEL and C1), of a backslash, and each byte that is not part of valid
// UTF-8 as \xHH. The result is valid UTF-8 with no control character, and tells every odd byte
// from the text's own "\x41".
std::string Printable(std::string_view text);

}  // namespace kv::language
