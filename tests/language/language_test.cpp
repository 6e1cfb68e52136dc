// The player's language: which catalogue each kind of text comes from under each environment,
// with the build tree's catalogues, an install's, and none.
#include "language/language.h"

#include <gtest/gtest.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "language/texts.h"
#include "play/status.h"

namespace kv::language {
namespace {

namespace fs = std::filesystem;

// The variables gettext and the C library read, in the order gettext weighs them.
constexpr const char* kVariables[] = {"LANGUAGE", "LC_ALL",     "LC_MESSAGES",
                                      "LC_CTYPE", "LC_NUMERIC", "LANG"};

// A game text and a command line text, each with a letter beyond ASCII in one of its languages.
constexpr const char* kCommand = "option %s must be from %d to %d, not %s";
constexpr const char* kCommandFi =
    "valitsimen %s arvon pit\u00e4\u00e4 olla v\u00e4lilt\u00e4 %d\u2013%d, ei %s";
constexpr const char* kPausedFi = "Kiuvola 2004 \u2013 tauko (P)";
constexpr const char* kPausedEn = "Kiuvola 2004 \u2013 paused (P)";

// Each test starts from an environment with none of the variables, and leaves the process as it
// found it: its variables restored and the C locale.
class Language : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    for (const char* locale : {"en_US.UTF-8", "fi_FI.UTF-8"}) {
      locale_t made = newlocale(LC_ALL_MASK, locale, nullptr);
      ASSERT_NE(made, nullptr) << locale << " is not generated (tools/setup.sh --tests does it)";
      freelocale(made);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(kVariables[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kVariables[i]);
      }
    }
    std::setlocale(LC_ALL, "C");
    for (const fs::path& folder : made_) fs::remove_all(folder);
  }

  static void Set(const std::vector<std::pair<const char*, const char*>>& variables) {
    for (const auto& [name, value] : variables) setenv(name, value, 1);
  }

  fs::path NewFolder() {
    std::string pattern = (fs::temp_directory_path() / "kiuvola-language-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    made_.emplace_back(pattern);
    return made_.back();
  }

 private:
  std::vector<std::optional<std::string>> saved_;
  std::vector<fs::path> made_;
};

struct Case {
  std::vector<std::pair<const char*, const char*>> variables;
  const char* game;     // the pause title
  const char* command;  // an option's message
};

TEST_F(Language, EachKindOfTextFollowsTheEnvironmentInGettextsOrder) {
  const Case cases[] = {
      // No locale, and the C and POSIX ones: each kind in its own source language, LANGUAGE or not.
      {{}, kPausedFi, kCommand},
      {{{"LANG", "C"}}, kPausedFi, kCommand},
      {{{"LANG", "POSIX"}}, kPausedFi, kCommand},
      {{{"LANG", "C"}, {"LANGUAGE", "en"}}, kPausedFi, kCommand},
      {{{"LC_ALL", "C"}, {"LANGUAGE", "fi"}}, kPausedFi, kCommand},
      // A Finnish locale and an English one: everything in it.
      {{{"LANG", "fi_FI.UTF-8"}}, kPausedFi, kCommandFi},
      {{{"LANG", "en_US.UTF-8"}}, kPausedEn, kCommand},
      // LANGUAGE before the locale, and its first language that the game speaks.
      {{{"LANG", "fi_FI.UTF-8"}, {"LANGUAGE", "en"}}, kPausedEn, kCommand},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "fi:en"}}, kPausedFi, kCommandFi},
      {{{"LANG", "fi_FI.UTF-8"}, {"LANGUAGE", "fi:en"}}, kPausedFi, kCommandFi},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "en:fi"}}, kPausedEn, kCommand},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "de:fi"}}, kPausedFi, kCommandFi},
      // A language it does not speak: the sources.
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "de"}}, kPausedFi, kCommand},
      // LC_ALL over LC_MESSAGES over LANG.
      {{{"LANG", "fi_FI.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}}, kPausedEn, kCommand},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "fi_FI.UTF-8"}}, kPausedFi, kCommandFi},
      {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LC_ALL", "fi_FI.UTF-8"}}, kPausedFi, kCommandFi},
      // A terminal in ASCII: the Finnish reaches it in the letters it has.
      {{{"LANG", "C"}, {"LC_MESSAGES", "fi_FI.UTF-8"}},
       kPausedFi,
       "valitsimen %s arvon pitaa olla valilta %d-%d, ei %s"},
  };
  for (const Case& c : cases) {
    for (const char* name : kVariables) unsetenv(name);
    Set(c.variables);
    std::string said;
    for (const auto& [name, value] : c.variables) said += std::string(name) + "=" + value + " ";
    SCOPED_TRACE(said);
    Start(KIUVOLA_BUILD_DIR);
    EXPECT_STREQ(GameText(texts::kPausedTitle), c.game);
    EXPECT_STREQ(CommandText(kCommand), c.command);
  }
}

TEST_F(Language, TitlesComeInUtf8AndNumbersKeepTheirPointUnderEveryLocale) {
  for (const char* locale : {"C", "fi_FI.UTF-8", "en_US.UTF-8"}) {
    SCOPED_TRACE(locale);
    setenv("LANG", locale, 1);
    Start(KIUVOLA_BUILD_DIR);
    // What Xlib converts a title by.
    EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
    // Finnish writes 1,5.
    EXPECT_EQ(Format("%.1f", 1.5), "1.5");
  }
}

TEST_F(Language, TheLossTitlesPatternsAreFilledInTheirLanguage) {
  setenv("LANG", "en_US.UTF-8", 1);
  Start(KIUVOLA_BUILD_DIR);
  EXPECT_EQ(Format(GameText(texts::kLostTitleBest), 84, 152),
            "Kiuvola 2004 \u2013 game over: 84 points, best 152 (F2: new game)");
  EXPECT_EQ(Format(GameText(texts::kLostTitleRecord), 120),
            "Kiuvola 2004 \u2013 game over: 120 points, new record! (F2: new game)");
  EXPECT_EQ(std::string(GameText(texts::kReplayTitle)) + GameText(texts::kMutedSuffix),
            "Kiuvola 2004 \u2013 replay (sound off)");
  setenv("LANG", "C", 1);
  Start(KIUVOLA_BUILD_DIR);
  EXPECT_EQ(
      Format(GameText(texts::kLostTitleBest), 84, 152),
      "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: 84 pistett\u00e4, paras 152 (F2: uusi peli)");
}

// An install keeps the game in lib/kiuvola2004 and the catalogues in share/locale; a copy of the
// game with neither has its own source languages.
TEST_F(Language, CataloguesAreFoundWhereAnInstallPutsThemAndMissedWhereThereAreNone) {
  const fs::path prefix = NewFolder();
  const fs::path program = prefix / "lib" / "kiuvola2004";
  fs::create_directories(program);
  fs::create_directories(prefix / "share");
  fs::copy(fs::path(KIUVOLA_BUILD_DIR) / "locale", prefix / "share" / "locale",
           fs::copy_options::recursive);

  setenv("LANG", "en_US.UTF-8", 1);
  Start(program.string());
  EXPECT_EQ(CatalogueFolder(), (prefix / "share" / "locale").string());
  EXPECT_STREQ(GameText(texts::kPausedTitle), kPausedEn);
  setenv("LANG", "fi_FI.UTF-8", 1);
  Start(program.string());
  EXPECT_STREQ(CommandText(kCommand), kCommandFi);

  fs::remove_all(prefix / "share" / "locale");
  for (const char* locale : {"en_US.UTF-8", "fi_FI.UTF-8"}) {
    SCOPED_TRACE(locale);
    setenv("LANG", locale, 1);
    Start(program.string());
    EXPECT_STREQ(GameText(texts::kPausedTitle), kPausedFi);
    EXPECT_STREQ(CommandText(kCommand), kCommand);
  }
}

// What the window shows beyond the rules, drawn from one status: under an English locale in
// English, with the catalogues missing in the game's own Finnish.
TEST_F(Language, TheTitlesAndPanelsSpeakEnglishUnderAnEnglishLocaleAndFinnishWithoutCatalogues) {
  using play::State;
  using play::Status;
  const auto Lost = [](std::int32_t total, std::optional<std::int32_t> best, bool record) {
    return Status{.state = State::Lost, .total = total, .best = best, .record = record};
  };
  struct Titled {
    Status status;
    const char* english;
    const char* finnish;
  };
  const Titled titles[] = {
      {{.state = State::Playing}, "Kiuvola 2004", "Kiuvola 2004"},
      {{.state = State::Paused}, kPausedEn, kPausedFi},
      {{.state = State::Paused, .muted = true},
       "Kiuvola 2004 \u2013 paused (P) (sound off)",
       "Kiuvola 2004 \u2013 tauko (P) (\u00e4\u00e4net pois)"},
      {Lost(84, 152, false), "Kiuvola 2004 \u2013 game over: 84 points, best 152 (F2: new game)",
       "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: 84 pistett\u00e4, paras 152 (F2: uusi peli)"},
      {Lost(120, 120, true),
       "Kiuvola 2004 \u2013 game over: 120 points, new record! (F2: new game)",
       "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: 120 pistett\u00e4, uusi enn\u00e4tys! (F2: "
       "uusi "
       "peli)"},
      {{.state = State::Replaying}, "Kiuvola 2004 \u2013 replay", "Kiuvola 2004 \u2013 toisto"},
      {{.state = State::ReplayEnded, .muted = true},
       "Kiuvola 2004 \u2013 replay ended (sound off)",
       "Kiuvola 2004 \u2013 toisto p\u00e4\u00e4ttyi (\u00e4\u00e4net pois)"},
  };
  // A panel's words: its heading, a key with what it does, and the line at its foot.
  const auto Words = [](const Status& status) {
    std::vector<std::string> words;
    for (const fGame::PanelLine& line : play::PanelOf(status))
      words.push_back(line.meaning.empty() ? line.text : line.text + ": " + line.meaning);
    return words;
  };
  const auto Has = [](const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
  };
  const Status paused{.state = State::Paused};
  const Status lost{.state = State::Lost,
                    .total = 84,
                    .best = 152,
                    .cause = mGame::Loss::TooCold,
                    .fullScreen = true};

  const fs::path none = NewFolder();  // a program's folder with no catalogue near it
  for (const bool english : {true, false}) {
    SCOPED_TRACE(english ? "en_US.UTF-8 with the catalogues" : "en_US.UTF-8 without them");
    setenv("LANG", "en_US.UTF-8", 1);
    Start(english ? KIUVOLA_BUILD_DIR : none.string());
    for (const Titled& t : titles)
      EXPECT_EQ(play::TitleOf(t.status), english ? t.english : t.finnish);
    const std::vector<std::string> pausedWords = Words(paused);
    const std::vector<std::string> lostWords = Words(lost);
    for (const char* word :
         english
             ? std::vector<const char*>{"Paused", "Space: throw water on the stove", "P: resume"}
             : std::vector<const char*>{"Tauko", "V\u00e4lily\u00f6nti: l\u00f6yly\u00e4 kiukaalle",
                                        "P: jatka"})
      EXPECT_TRUE(Has(pausedWords, word)) << word;
    for (const char* word :
         english ? std::vector<const char*>{"Game over", "Too cold"}
                 : std::vector<const char*>{"Peli p\u00e4\u00e4ttyi", "Liian kylm\u00e4"})
      EXPECT_TRUE(Has(lostWords, word)) << word;
  }
}

// What a message echoes from outside: letters in any script as they are, every byte that a terminal
// could act on or that is not UTF-8 as \xHH, so that the message is UTF-8 with no control in it.
TEST(Printable, EscapesControlsAndBytesThatAreNotUtf8AndNothingElse) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain.conf", "plain.conf"},
      {"L\u00e4mp\u00f6 \u2013 \u6e29\u5ea6 \U0001F9D6",
       "L\u00e4mp\u00f6 \u2013 \u6e29\u5ea6 \U0001F9D6"},
      // C0, DEL, and C1 written as UTF-8 (U+009B is a terminal's CSI); U+00A0 is no control.
      {"a\tb\nc\x1b[2J\x7f", "a\\x09b\\x0ac\\x1b[2J\\x7f"},
      {"\xc2\x9b"
       "2J\xc2\x85|\xc2\xa0",
       "\\xc2\\x9b2J\\xc2\\x85|\u00a0"},
      // The escape's own backslash, so that an escaped byte and the text "\x41" differ.
      {"\\x41", "\\x5cx41"},
      // Bytes that begin nothing, a sequence cut short or at the end, overlong forms, surrogates
      // and beyond U+10FFFF: each byte alone, and what follows is read afresh.
      {"\x80\xbf\xfe\xff", "\\x80\\xbf\\xfe\\xff"},
      {"\xc3(\xe2\x82x\xc3", "\\xc3(\\xe2\\x82x\\xc3"},
      {"\xc0\xaf\xe0\x80\xaf\xf0\x80\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf\\xf0\\x80\\x80\\xaf"},
      {"\xed\xa0\x80\xed\x9f\xbf", "\\xed\\xa0\\x80\ud7ff"},
      {"\xf4\x90\x80\x80\xf4\x8f\xbf\xbf", "\\xf4\\x90\\x80\\x80\U0010FFFF"},
      {"\xc3\xe4", "\\xc3\\xe4"},
  };
  for (const auto& [text, shown] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(Printable(text), shown);
  }
}

}  // namespace
}  // namespace kv::language
