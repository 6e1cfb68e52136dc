// The game's own texts, in Finnish, each marked for the English catalogue (po/game/en.po): the
// titles beyond the plain "Kiuvola 2004" and the panels' words. Each is looked up where it is
// shown, with GameText; a pattern is filled in with Format:
//
//   language::GameText(texts::kPausedTitle)
//   language::Format(language::GameText(texts::kLostTitleBest), points, best)
//
// A text changed here must be changed in the catalogue too: the tests compare the two.
#pragma once

#include "language/language.h"

namespace kv::texts {

using language::GameMark;

// The game's name, its plain title in play: the same in every language.
inline constexpr const char* kTitle = "Kiuvola 2004";

// ---- the window's titles ----------------------------------------------------------------------

inline constexpr const char* kPausedTitle = GameMark("Kiuvola 2004 \u2013 tauko (P)");
// A lost game: its points, with the best at its speed, or a new record, where the table is kept.
inline constexpr const char* kLostTitle =
    GameMark("Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi (F2: uusi peli)");
inline constexpr const char* kLostTitlePoints =
    GameMark("Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: %d pistett\u00e4 (F2: uusi peli)");
inline constexpr const char* kLostTitleBest = GameMark(
    "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: %d pistett\u00e4, paras %d (F2: uusi peli)");
inline constexpr const char* kLostTitleRecord = GameMark(
    "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: %d pistett\u00e4, uusi enn\u00e4tys! (F2: uusi "
    "peli)");
inline constexpr const char* kReplayTitle = GameMark("Kiuvola 2004 \u2013 toisto");
inline constexpr const char* kReplayEndedTitle =
    GameMark("Kiuvola 2004 \u2013 toisto p\u00e4\u00e4ttyi");
// Ends any title while the sound is off.
inline constexpr const char* kMutedSuffix = GameMark(" (\u00e4\u00e4net pois)");

// ---- the panels -------------------------------------------------------------------------------

// The headings.
inline constexpr const char* kPaused = GameMark("Tauko");
inline constexpr const char* kReplayPaused = GameMark("Tauko \u2013 toisto");
inline constexpr const char* kGameOver = GameMark("Peli p\u00e4\u00e4ttyi");

// The keys, as the start and pause panels list them: the key, and what it does.
struct Key {
  const char* key;
  const char* meaning;
};
inline constexpr Key kKeys[] = {
    {GameMark("V\u00e4lily\u00f6nti"), GameMark("l\u00f6yly\u00e4 kiukaalle")},
    {"I", GameMark("t\u00e4yt\u00e4 sanko")},
    {"O", GameMark("I:n kanssa: vain yksi lis\u00e4\u00e4")},
    {"A", GameMark("vihdo")},
    {"S", GameMark("vihtoessa: pisteit\u00e4")},
    {"Esc", GameMark("lopeta, kun peli on k\u00e4ynniss\u00e4")},
    {"F2", GameMark("uusi peli")},
    {"F11", GameMark("koko n\u00e4ytt\u00f6 ja takaisin")},
    {"M", GameMark("\u00e4\u00e4net pois ja p\u00e4\u00e4lle")},
    {"Ctrl+Q", GameMark("lopeta")},
};

// The keys that work in a replay, as its pause panel lists them.
inline constexpr Key kReplayKeys[] = {
    {"Esc", GameMark("lopeta toisto")},
    {"F11", GameMark("koko n\u00e4ytt\u00f6 ja takaisin")},
    {"M", GameMark("\u00e4\u00e4net pois ja p\u00e4\u00e4lle")},
    {"Ctrl+Q", GameMark("lopeta")},
};

// What the key at the panel's foot does.
inline constexpr const char* kPressToStart = GameMark("P: aloita");
inline constexpr const char* kPressToStartPad = GameMark("P tai Start: aloita");
inline constexpr const char* kPressToResume = GameMark("P: jatka");
inline constexpr const char* kPressToResumePad = GameMark("P tai Start: jatka");
// The pad's way out beside Ctrl+Q: Back and Start held together for a second.
inline constexpr const char* kQuitChord = GameMark("Back+Start 1 s");
inline constexpr const char* kPressForNewGame = GameMark("F2: uusi peli");
inline constexpr const char* kMuted = GameMark("\u00c4\u00e4net pois (M)");

// The start panel's first level, with its target in points.
inline constexpr const char* kFirstTarget =
    GameMark("Ensimm\u00e4isen tason tavoite: %d pistett\u00e4");

// The labelled figures of the pause and loss panels.
inline constexpr const char* kLevel = GameMark("Taso");
inline constexpr const char* kTarget = GameMark("Tavoite");
inline constexpr const char* kLevelPoints = GameMark("Tason pisteet");
inline constexpr const char* kGameTotal = GameMark("Pelin pisteet yhteens\u00e4");
inline constexpr const char* kBestAtSpeed = GameMark("Paras t\u00e4ll\u00e4 nopeudella");
// In place of the best where the speed has none yet.
inline constexpr const char* kNoBestYet = GameMark("ei viel\u00e4");
inline constexpr const char* kNewRecord = GameMark("Uusi enn\u00e4tys!");

// Why a game was lost.
inline constexpr const char* kTooHot = GameMark("Liian kuuma");
inline constexpr const char* kTooCold = GameMark("Liian kylm\u00e4");
inline constexpr const char* kOutOfWater = GameMark("Vesi loppui");

}  // namespace kv::texts
