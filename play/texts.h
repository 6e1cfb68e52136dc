// Every text of the game's own, in Finnish, as the player reads it: the title's, the panels' and
// the loss's. (The readouts, "Lämpö" and "Pisteet", are the rules' own, drawn by them.)
#pragma once

#include <string_view>

namespace kv::play::text {

inline constexpr std::string_view kTitle = "Kiuvola 2004";
inline constexpr std::string_view kPaused = " \u2013 tauko (P)";
inline constexpr std::string_view kReplay = " \u2013 toisto";
inline constexpr std::string_view kReplayEnded = " \u2013 toisto p\u00e4\u00e4ttyi";
inline constexpr std::string_view kLost = " \u2013 peli p\u00e4\u00e4ttyi";
inline constexpr std::string_view kNewGameAfter = " (F2: uusi peli)";
inline constexpr std::string_view kMuted = " (\u00e4\u00e4net pois)";

// "N pistettä", "paras N", "uusi ennätys!": a score's words.
inline constexpr std::string_view kPoints = " pistett\u00e4";
inline constexpr std::string_view kBest = "paras ";
inline constexpr std::string_view kRecord = "uusi enn\u00e4tys!";
inline constexpr std::string_view kTotal = "Yhteens\u00e4 ";

inline constexpr std::string_view kPauseHeading = "Tauko";
inline constexpr std::string_view kReplayPauseHeading = "Tauko \u2013 toisto";
inline constexpr std::string_view kGoOn = "P: jatka";
inline constexpr std::string_view kSoundOff = "\u00c4\u00e4net pois (M)";
inline constexpr std::string_view kLostHeading = "Peli p\u00e4\u00e4ttyi";
inline constexpr std::string_view kNewGame = "F2: uusi peli";
inline constexpr std::string_view kTooHot = "Liian kuuma";
inline constexpr std::string_view kTooCold = "Liian kylm\u00e4";
inline constexpr std::string_view kWaterOut = "Vesi loppui";

struct KeyText {
  std::string_view key;
  std::string_view does;
};

// The keys of a game in play, and those of a replay.
inline constexpr KeyText kPlayKeys[] = {
    {"V\u00e4lily\u00f6nti", "l\u00f6yly\u00e4 kiukaalle"},
    {"I", "t\u00e4yt\u00e4 sanko"},
    {"O", "I:n kanssa: vain yksi lis\u00e4\u00e4"},
    {"A", "vihdo"},
    {"S", "vihtoessa: pisteit\u00e4"},
    {"Esc", "lopeta, kun peli on k\u00e4ynniss\u00e4"},
    {"F2", "uusi peli"},
    {"F11", "koko n\u00e4ytt\u00f6 ja takaisin"},
    {"M", "\u00e4\u00e4net pois ja p\u00e4\u00e4lle"},
    {"Ctrl+Q", "lopeta"},
};
inline constexpr KeyText kReplayKeys[] = {
    {"Esc", "lopeta toisto"},
    {"F11", "koko n\u00e4ytt\u00f6 ja takaisin"},
    {"M", "\u00e4\u00e4net pois ja p\u00e4\u00e4lle"},
    {"Ctrl+Q", "lopeta"},
};

}  // namespace kv::play::text
