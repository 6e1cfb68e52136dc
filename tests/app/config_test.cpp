// The settings file's text: lines in, options and the named bad lines out; a setting written
// back in place.
#include "app/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kv::app {
namespace {

// Feeds literal settings texts to ReadSettings and WriteSetting and compares what comes back: the
// filled Options, the list of problem lines, or the rewritten text. The tests are mostly tables
// run by a loop, with a trace naming the case. ReadSettings changes the Options it is handed, so
// the loops make a new one for each text; otherwise one case's values would leak into the next.
// The name "f.conf" opens no file: it is the prefix of the problem lines, as in "f.conf:2: ...".
// One test does read files, the two manual pages, and holds their wording against what
// ReadSettings accepts.
struct Read {
  std::string text;
  Options expected;
  // In the order of the bad lines; empty when the text has none.
  std::vector<std::string> problems;
};

// Starts from default Options, so whatever has no parameter here keeps its default. The fourth
// argument is mute, while the helper of the same name in options_test.cpp has paused there.
Options With(int scale, int speed, bool fullscreen = false, bool mute = false,
             bool unfocused = false) {
  Options o;
  o.scale = scale;
  o.speed = speed;
  o.fullscreen = fullscreen;
  o.mute = mute;
  o.pauseUnfocused = unfocused;
  return o;
}

TEST(SettingsFile, LinesGiveTheirSettingsAndBadOnesAreNamedAndSkipped) {
  const Read cases[] = {
      {"", With(1, 100), {}},
      {"speed=50\n", With(1, 50), {}},
      {"speed=50", With(1, 50), {}},  // no end of line at the end
      {"  scale = 2  \r\n", With(2, 100), {}},
      {"\tspeed\t=\t10\t\n", With(1, 10), {}},
      {"# practice\n\n   \nspeed=50 # half\n", With(1, 50), {}},
      {"#speed=50\n", With(1, 100), {}},
      {"fullscreen=true\nmute=yes\npause-unfocused=on\n", With(1, 100, true, true, true), {}},
      {"fullscreen=1\nmute=true\nmute=off\n", With(1, 100, true), {}},
      {"fullscreen=false\nfullscreen=no\nfullscreen=0\n", With(1, 100), {}},
      {"scale=4\nscale=1\nspeed=100\n", With(1, 100), {}},
      // A bad line is skipped; the lines around it still count.
      {"speed=50\nspeed=5\nscale=3\n",
       With(3, 50),
       {"f.conf:2: 'speed' wants a whole number from 10 to 100, not '5'"}},
      {"scale=0\nscale=5\nscale=two\nscale=2x\nscale=\nscale=+2\nscale=99999999999\n",
       With(1, 100),
       {"f.conf:1: 'scale' wants a whole number from 1 to 4, not '0'",
        "f.conf:2: 'scale' wants a whole number from 1 to 4, not '5'",
        "f.conf:3: 'scale' wants a whole number from 1 to 4, not 'two'",
        "f.conf:4: 'scale' wants a whole number from 1 to 4, not '2x'",
        "f.conf:5: 'scale' wants a whole number from 1 to 4, not ''",
        "f.conf:6: 'scale' wants a whole number from 1 to 4, not '+2'",
        "f.conf:7: 'scale' wants a whole number from 1 to 4, not '99999999999'"}},
      {"mute=maybe\nmute=True\nfullscreen=\n",
       With(1, 100),
       {"f.conf:1: 'mute' wants true or false, not 'maybe'",
        "f.conf:2: 'mute' wants true or false, not 'True'",
        "f.conf:3: 'fullscreen' wants true or false, not ''"}},
      {"volume=3\nSpeed=50\npaused=true\n",
       With(1, 100),
       {"f.conf:1: unknown setting 'volume'", "f.conf:2: unknown setting 'Speed'",
        "f.conf:3: unknown setting 'paused'"}},
      {"fullscreen\nspeed 50 # =20\n=50\n\x1b[31m=1\n",
       With(1, 100),
       {"f.conf:1: not name=value: 'fullscreen'", "f.conf:2: not name=value: 'speed 50'",
        "f.conf:3: no name before '='", "f.conf:4: unknown setting '\\x1b[31m'"}},
      // What a line echoes has its control characters and its bytes that are not UTF-8 escaped.
      {"mute=\xc3\x28\x9b"
       "2J\nL\xc3\xa4mp\xc3\xb6\x7f=1\n",
       With(1, 100),
       {"f.conf:1: 'mute' wants true or false, not '\\xc3(\\x9b2J'",
        "f.conf:2: unknown setting 'L\u00e4mp\u00f6\\x7f'"}},
  };
  for (const Read& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    Options options;
    // The whole list is compared, so an extra, missing or reordered problem fails too.
    EXPECT_EQ(ReadSettings(c.text, "f.conf", options), c.problems);
    EXPECT_EQ(options.scale, c.expected.scale);
    EXPECT_EQ(options.speed, c.expected.speed);
    EXPECT_EQ(options.fullscreen, c.expected.fullscreen);
    EXPECT_EQ(options.mute, c.expected.mute);
    EXPECT_EQ(options.pauseUnfocused, c.expected.pauseUnfocused);
    // Holds for all the cases, "paused=true" among them: the file has no such setting, and the
    // line is reported as unknown.
    EXPECT_FALSE(options.paused);
  }
}

TEST(SettingsFile, TheFilesNameIsEscapedInItsLinesAsTheirText) {
  Options options;
  // The escape, the bell and the lone byte \xff come out as \x1b, \x07 and \xff in plain
  // characters, while the valid UTF-8 letter stays as it is.
  EXPECT_EQ(ReadSettings("volume=1\n", "/home/\x1b]0;x\x07/k\u00e4\xff.conf", options),
            std::vector<std::string>{
                "/home/\\x1b]0;x\\x07/k\u00e4\\xff.conf:1: unknown setting 'volume'"});
}

// A manual page's source as plain words: the font macros' arguments run on as the text they set
// (.BR's joined without spaces), the roff's escaped hyphens as hyphens, every line one space.
std::string PlainText(const std::string& file) {
  std::ifstream in(file);
  // ASSERT_TRUE cannot stand here, as it returns without a value. A page that fails to open gives
  // an empty text, and the caller's ASSERT_TRUE on the search then ends the test.
  EXPECT_TRUE(in) << file;
  std::string text;
  for (std::string line; std::getline(in, line);) {
    std::smatch macro;
    // The whole line has to match: group 1 is the macro's name, group 2 its arguments. Other lines
    // that start with a dot, a font macro without arguments included, are dropped below.
    if (std::regex_match(line, macro, std::regex(R"(\.(B|I|BR|IR|RB|RI|BI|IB) (.*))"))) {
      std::string words = macro[2];
      words.erase(std::remove(words.begin(), words.end(), '"'), words.end());
      // Two-letter macros set their arguments in alternating fonts with nothing between them: ".BR
      // on ," has to read "on,".
      if (macro[1].length() == 2)
        words.erase(std::remove(words.begin(), words.end(), ' '), words.end());
      line = words;
    } else if (line.starts_with(".")) {
      continue;
    }
    // Joining the lines with spaces lets a sentence that is broken across source lines match; the
    // '.' of the page patterns would not cross a line end.
    text += std::regex_replace(line, std::regex(R"(\\-)"), "-") + " ";
  }
  return text;
}

// "true, yes, on or 1": the words of a list.
std::vector<std::string> ListedWords(const std::string& list, const std::string& lastJoin) {
  std::vector<std::string> words;
  // Has to be a named object: the token iterator keeps a pointer to it. The -1 below asks for the
  // stretches between separators, so "true, yes, on or 1" with "or" gives true, yes, on and 1.
  const std::regex separator(", | " + lastJoin + " ");
  for (std::sregex_token_iterator it(list.begin(), list.end(), separator, -1), end; it != end; ++it)
    words.push_back(*it);
  return words;
}

// Each manual page names the spellings of a switch that the settings file takes, each meaning
// what the page says, and the file takes no spelling that the pages do not name.
TEST(SettingsFile, TheManualPagesNameEverySpellingOfASwitch) {
  struct Page {
    const char* file;
    const char* sentence;  // the list of the spellings for on, and that for off
    const char* lastJoin;
  };
  const Page pages[] = {
      {"docs/kiuvola2004.6", R"(\(each on with (.+?),? and off with (.+?)\))", "or"},
      {"docs/kiuvola2004.fi.6",
       "\\(kukin p\u00e4\u00e4lle arvolla (.+?),? ja pois arvolla (.+?)\\)", "tai"},
  };
  // Spellings a player might try besides: the file refuses each that a page does not name.
  const char* const tried[] = {
      "true",    "yes",      "on", "1",  "false", "no",         "off", "0",      "TRUE",
      "True",    "Yes",      "ON", "y",  "n",     "t",          "f",   "enable", "enabled",
      "disable", "disabled", "2",  "-1", "01",    "kyll\u00e4", "ei"};
  for (const Page& page : pages) {
    SCOPED_TRACE(page.file);
    const std::string text = PlainText(std::string(KIUVOLA_SOURCE_DIR) + "/" + page.file);
    std::smatch lists;
    // Without a match the groups used below would be empty. They point into text, which therefore
    // has to outlive them.
    ASSERT_TRUE(std::regex_search(text, lists, std::regex(page.sentence))) << text;
    std::set<std::string> named;
    for (const bool on : {true, false}) {
      const std::vector<std::string> words = ListedWords(lists[on ? 1 : 2], page.lastJoin);
      // A list that was not split, say for a wrong joining word, would come back as a single word.
      EXPECT_GE(words.size(), 2u);
      for (const std::string& word : words) {
        SCOPED_TRACE(word);
        named.insert(word);
        // Mute starts as the opposite of what the word should set, so a word that is accepted but
        // changes nothing fails as well.
        Options options = With(1, 100, false, !on);
        EXPECT_TRUE(ReadSettings("mute=" + word + "\n", "f.conf", options).empty());
        EXPECT_EQ(options.mute, on);
      }
    }
    for (const char* word : tried) {
      // The set holds this page's words for on and for off, already tried above. A new spelling in
      // the reader that is also in the tried list fails here until both pages name it.
      if (named.contains(word)) continue;
      SCOPED_TRACE(word);
      Options options;
      EXPECT_EQ(ReadSettings(std::string("mute=") + word + "\n", "f.conf", options).size(), 1u);
    }
  }
}

TEST(SettingsFile, ReadingStartsFromTheOptionsGiven) {
  // None of these values is the default, so a reader that reset the options first would show.
  Options options = With(2, 40, true, true, true);
  EXPECT_TRUE(ReadSettings("# nothing set\n", "f.conf", options).empty());
  EXPECT_EQ(options.scale, 2);
  EXPECT_EQ(options.speed, 40);
  EXPECT_TRUE(options.fullscreen && options.mute && options.pauseUnfocused);
}

TEST(SettingsFile, LossPanelFalseKeepsTheBarePicture) {
  const struct {
    const char* text;
    bool lossPanel;
  } cases[] = {
      {"", true}, {"loss-panel=false\n", false}, {"loss-panel=false\nloss-panel=true\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The empty text leaves this at its default, which must be true.
    Options options;
    EXPECT_TRUE(ReadSettings(c.text, "f.conf", options).empty());
    EXPECT_EQ(options.lossPanel, c.lossPanel);
  }
}

TEST(SettingsFile, PadSettingsMoveKeysToButtonsAndTurnThePadsOff) {
  using platform::Button;
  using GameKey = platform::Key;
  struct Case {
    std::string text;
    bool pad;
    // Just the keys whose button differs from the default layout.
    std::vector<std::pair<GameKey, Button>> moved;
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {"", true, {}, {}},
      {"pad=false\n", false, {}, {}},
      {"pad=no\npad=on\n", true, {}, {}},
      {"pad-throw=b\npad-whisk = rightshoulder\npad-score=leftshoulder\n",
       true,
       {{GameKey::Space, Button::B},
        {GameKey::A, Button::RightShoulder},
        {GameKey::S, Button::LeftShoulder}},
       {}},
      {"pad-refill=dpup\npad-single=y\npad-refill=guide\n",
       true,
       {{GameKey::I, Button::Guide}, {GameKey::O, Button::Y}},
       {}},
      // Start and Back are the game's commands; Escape has no button; names are SDL's, in lower
      // case.
      {"pad-throw=start\npad-throw=back\npad-throw=B\npad-throw=\npad-quit=a\npad-escape=y\n",
       true,
       {},
       {"f.conf:1: 'pad-throw' wants a pad's button other than start and back, not 'start'",
        "f.conf:2: 'pad-throw' wants a pad's button other than start and back, not 'back'",
        "f.conf:3: 'pad-throw' wants a pad's button other than start and back, not 'B'",
        "f.conf:4: 'pad-throw' wants a pad's button other than start and back, not ''",
        "f.conf:5: unknown setting 'pad-quit'", "f.conf:6: unknown setting 'pad-escape'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    Options options;
    EXPECT_EQ(ReadSettings(c.text, "f.conf", options), c.problems);
    EXPECT_EQ(options.pad, c.pad);
    // Starts from the default layout, since the whole layout is compared: keys that the text does
    // not move must keep their buttons.
    Options expected;
    for (const auto& [key, button] : c.moved) {
      expected.padLayout[key] = button;
    }
    EXPECT_EQ(options.padLayout, expected.padLayout);
  }
}

struct Written {
  std::string before;
  std::string name;
  std::string value;
  std::string after;
};

TEST(SettingsFile, AWrittenSettingChangesInPlaceAndKeepsEverythingElse) {
  // Just the value is replaced: in "mute = no   # quiet nights\r\nspeed=50" the spacing, the
  // comment, the \r\n and the missing last line end all stay. Every live line of the name is
  // rewritten, a bad "mute=maybe" too, but not a commented one. With no such line one is appended,
  // after a line end if the text lacks it. A bare "fullscreen" has no '=' and does not count as
  // the setting.
  const Written cases[] = {
      {"", "mute", "true", "mute=true\n"},
      {"speed=50\n", "mute", "true", "speed=50\nmute=true\n"},
      {"speed=50", "mute", "true", "speed=50\nmute=true\n"},
      {"# mine\nmute=false\nspeed=50\n", "mute", "true", "# mine\nmute=true\nspeed=50\n"},
      {"mute = no   # quiet nights\r\nspeed=50", "mute", "true",
       "mute = true   # quiet nights\r\nspeed=50"},
      {"mute=\n", "mute", "false", "mute=false\n"},
      {"mute=false\n# mute=false\nmute=maybe\n", "mute", "true",
       "mute=true\n# mute=false\nmute=true\n"},
      {"fullscreen\n", "fullscreen", "true", "fullscreen\nfullscreen=true\n"},
      {"fullscreenx=1\n\n\n", "fullscreen", "false", "fullscreenx=1\n\n\nfullscreen=false\n"},
      {"speed=50\nbogus line\nfullscreen=true\n", "fullscreen", "false",
       "speed=50\nbogus line\nfullscreen=false\n"},
  };
  for (const Written& c : cases) {
    SCOPED_TRACE("before: " + c.before);
    const std::string after = WriteSetting(c.before, c.name, c.value);
    EXPECT_EQ(after, c.after);
    // What was written is what is read back.
    Options options;
    // The returned problems are left unchecked, because some texts keep bad lines such as "bogus
    // line" on purpose.
    ReadSettings(after, "f.conf", options);
    // Knows just the two names used in the table; a case for another setting needs its own field
    // here.
    EXPECT_EQ(c.name == "mute" ? options.mute : options.fullscreen, c.value == "true");
  }
}

}  // namespace
}  // namespace kv::app
