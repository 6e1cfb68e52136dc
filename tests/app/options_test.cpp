// The command line: argument lists in, options or an exit with its message out.
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::app {
namespace {

// Runs argument lists through ParseCommandLine and checks the CommandLine that comes back. An
// empty exitStatus means the game may start with the options; status 0 comes with text in output,
// and status 2 with one message in error. Parse builds the array as main would get it, with the
// program's name in front and a null pointer at the end that the count leaves out: {"--scale",
// "2"} becomes four entries and a count of 3. Tests that start from a settings file's options call
// ParseCommandLine directly, since Parse passes none.
CommandLine Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "kiuvola2004");
  args.push_back(nullptr);  // as the system passes argv
  return ParseCommandLine(static_cast<int>(args.size()) - 1, args.data());
}

struct Accepted {
  std::vector<const char*> args;
  Options expected;
};

// The fourth argument is paused, not mute as in the helper of config_test.cpp; mute is added with
// Muted.
Options With(int scale, int speed, bool fullscreen = false, bool paused = false,
             bool unfocused = false) {
  Options o;
  o.scale = scale;
  o.speed = speed;
  o.fullscreen = fullscreen;
  o.paused = paused;
  o.pauseUnfocused = unfocused;
  // An approximation for the tables: a given "--speed=100" cannot be told from the default here.
  // The loop over the accepted lists does not compare this field; the checks after that loop do.
  o.speedGiven = speed != 100;
  return o;
}

// The demo and score options over the defaults.
Options Demo(std::string record, std::string play, std::string timedemo, bool scores = false) {
  Options o;
  o.record = std::move(record);
  o.play = std::move(play);
  o.timedemo = std::move(timedemo);
  o.scores = scores;
  return o;
}

// Works on its own copy, so it can wrap the result of With.
Options Muted(Options o) {
  o.mute = true;
  return o;
}

TEST(CommandLine, AcceptedListsGiveTheirOptions) {
  // An option that needs a value takes the next argument whatever it looks like: "--play --scores"
  // plays a file named "--scores" and leaves scores false. Numbers are read as decimal, so "050"
  // is 50 and not an octal 40.
  const Accepted cases[] = {
      {{}, With(1, 100)},
      {{"--scale", "2"}, With(2, 100)},
      {{"--scale=3"}, With(3, 100)},
      {{"--scale", "1"}, With(1, 100)},
      {{"--scale=4"}, With(4, 100)},
      {{"--speed", "10"}, With(1, 10)},
      {{"--speed=100"}, With(1, 100)},
      {{"--speed", "55", "--scale=2"}, With(2, 55)},
      {{"--speed", "050"}, With(1, 50)},
      {{"--fullscreen"}, With(1, 100, true)},
      {{"--paused"}, With(1, 100, false, true)},
      {{"--pause-unfocused"}, With(1, 100, false, false, true)},
      {{"--pause-unfocused", "--fullscreen", "--paused", "--scale", "2", "--speed=50"},
       With(2, 50, true, true, true)},
      // The last of a repeated option counts.
      {{"--scale=2", "--scale", "3"}, With(3, 100)},
      // "--" ends the options, with nothing after it.
      {{"--paused", "--"}, With(1, 100, false, true)},
      {{"--mute"}, Muted(With(1, 100))},
      {{"--record", "run.kvdemo"}, Demo("run.kvdemo", "", "")},
      {{"--record=a b"}, Demo("a b", "", "")},
      {{"--play", "--scores"}, Demo("", "--scores", "")},
      {{"--timedemo=/tmp/x"}, Demo("", "", "/tmp/x")},
      {{"--scores"}, Demo("", "", "", true)},
      {{"--play=x", "--speed", "50"},
       [] {
         // Built in place because Demo starts from the defaults and has no parameter for the
         // speed.
         Options o = With(1, 50);
         o.play = "x";
         return o;
       }()},
  };
  for (const Accepted& c : cases) {
    std::string list;
    for (const char* a : c.args) list += std::string(" ") + a;
    SCOPED_TRACE("args:" + list);
    const CommandLine line = Parse(c.args);
    EXPECT_FALSE(line.exitStatus.has_value());
    EXPECT_EQ(line.output, "");
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.options.scale, c.expected.scale);
    EXPECT_EQ(line.options.speed, c.expected.speed);
    EXPECT_EQ(line.options.fullscreen, c.expected.fullscreen);
    EXPECT_EQ(line.options.paused, c.expected.paused);
    EXPECT_EQ(line.options.pauseUnfocused, c.expected.pauseUnfocused);
    EXPECT_EQ(line.options.mute, c.expected.mute);
    // No list in the table gives --integer-scale or --no-config, so both have to stay off
    // throughout.
    EXPECT_FALSE(line.options.integerScale);
    EXPECT_FALSE(line.options.noConfig);
    EXPECT_EQ(line.options.record, c.expected.record);
    EXPECT_EQ(line.options.play, c.expected.play);
    EXPECT_EQ(line.options.timedemo, c.expected.timedemo);
    EXPECT_EQ(line.options.scores, c.expected.scores);
  }
  // --speed given, even at 100, holds against a demo's own speed.
  EXPECT_TRUE(Parse({"--speed", "100"}).options.speedGiven);
  // Another option's number must not count as a speed given.
  EXPECT_FALSE(Parse({"--scale", "2"}).options.speedGiven);
}

TEST(CommandLine, TheCommandLineWinsOverTheOptionsItStartsFrom) {
  // Plays the part of the options read from the settings file. Its scale, fullscreen, mute and
  // pauseUnfocused differ from the defaults, so a parser that began from fresh Options would fail
  // below.
  Options file = With(3, 50, true, false, true);
  file.mute = true;
  const char* const args[] = {"kiuvola2004", "--speed=80", "--integer-scale", "--no-config",
                              nullptr};
  // The count is 4, without the closing null.
  const CommandLine line = ParseCommandLine(4, args, file);
  ASSERT_FALSE(line.exitStatus.has_value()) << line.error;
  // The one value set on both sides: the file's 50 gives way to 80, while the settings that the
  // arguments do not name come through unchanged.
  EXPECT_EQ(line.options.speed, 80);
  EXPECT_EQ(line.options.scale, 3);
  EXPECT_TRUE(line.options.fullscreen);
  EXPECT_TRUE(line.options.mute);
  EXPECT_TRUE(line.options.pauseUnfocused);
  EXPECT_TRUE(line.options.integerScale);
  EXPECT_TRUE(line.options.noConfig);
}

struct Refused {
  std::vector<const char*> args;
  std::string error;  // the message less the program name and the hint
};

TEST(CommandLine, RefusedListsExitWithStatus2AndOneLineNamingTheFault) {
  // Numbers fail in two ways. Text that is not a whole number, "+2" and " 2" included, gets "wants
  // a whole number"; a number outside the limits gets "must be from", and so does one too large
  // for 64 bits, such as the twenty nines. The name is judged before the value, so "--foo=1" is
  // reported as '--foo'. An empty value is still a value: "--paused=" is refused for having one.
  // Short options are not combined, which makes "-hV" unknown.
  const Refused cases[] = {
      {{"--foo"}, "unknown option '--foo'"},
      {{"--foo=1"}, "unknown option '--foo'"},
      {{"-s"}, "unknown option '-s'"},
      {{"--Scale=2"}, "unknown option '--Scale'"},
      {{"--sca", "2"}, "unknown option '--sca'"},
      {{"level2"}, "unexpected argument 'level2'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--paused", "--", "--scale=2"}, "unexpected argument '--scale=2'"},
      {{"--scale"}, "option '--scale' needs a value"},
      {{"--paused", "--speed"}, "option '--speed' needs a value"},
      {{"--scale="}, "option '--scale' wants a whole number, not ''"},
      {{"--scale", "two"}, "option '--scale' wants a whole number, not 'two'"},
      {{"--scale", "2x"}, "option '--scale' wants a whole number, not '2x'"},
      {{"--scale", "1.5"}, "option '--scale' wants a whole number, not '1.5'"},
      {{"--scale", " 2"}, "option '--scale' wants a whole number, not ' 2'"},
      {{"--scale", "+2"}, "option '--scale' wants a whole number, not '+2'"},
      {{"--speed", "--paused"}, "option '--speed' wants a whole number, not '--paused'"},
      {{"--scale", "0"}, "option '--scale' must be from 1 to 4, not '0'"},
      {{"--scale=5"}, "option '--scale' must be from 1 to 4, not '5'"},
      {{"--scale", "-1"}, "option '--scale' must be from 1 to 4, not '-1'"},
      {{"--speed", "9"}, "option '--speed' must be from 10 to 100, not '9'"},
      {{"--speed=101"}, "option '--speed' must be from 10 to 100, not '101'"},
      {{"--speed", "99999999999999999999"},
       "option '--speed' must be from 10 to 100, not '99999999999999999999'"},
      {{"--fullscreen=yes"}, "option '--fullscreen' takes no value"},
      {{"--paused="}, "option '--paused' takes no value"},
      {{"--help=all"}, "option '--help' takes no value"},
      {{"--version=1"}, "option '--version' takes no value"},
      {{"--mute=no"}, "option '--mute' takes no value"},
      {{"-hV"}, "unknown option '-hV'"},
      {{"-v"}, "unknown option '-v'"},
      {{"-H"}, "unknown option '-H'"},
      // A fault before --help decides; the message stays on one line whatever the argument holds.
      {{"--foo", "--help"}, "unknown option '--foo'"},
      // Its control characters and its bytes that are not UTF-8 as \xHH; its letters as they are.
      {{"--scale", "2\n3"}, "option '--scale' wants a whole number, not '2\\x0a3'"},
      {{"a\tb\x1b"}, "unexpected argument 'a\\x09b\\x1b'"},
      {{"--speed=l\xc3\xa4mp\xc3\xb6\xff"},
       "option '--speed' wants a whole number, not 'l\u00e4mp\u00f6\\xff'"},
      {{"--record"}, "option '--record' needs a file"},
      {{"--play="}, "option '--play' needs a file"},
      {{"--scores=1"}, "option '--scores' takes no value"},
      {{"--play", "a", "--record", "b"},
       "only one of '--record', '--play' and '--timedemo' at a time"},
      {{"--timedemo", "a", "--play", "a"},
       "only one of '--record', '--play' and '--timedemo' at a time"},
  };
  for (const Refused& c : cases) {
    std::string list;
    // The brackets make blanks inside an argument visible in the trace, as in [ 2].
    for (const char* a : c.args) list += std::string(" [") + a + "]";
    SCOPED_TRACE("args:" + list);
    const CommandLine line = Parse(c.args);
    // ASSERT and not EXPECT, as the next line reads the value, which an empty optional does not
    // have.
    ASSERT_TRUE(line.exitStatus.has_value());
    EXPECT_EQ(*line.exitStatus, 2);
    EXPECT_EQ(line.output, "");
    // Compared whole, so the message must have no line end of its own.
    EXPECT_EQ(line.error, "kiuvola2004: " + c.error + "; try 'kiuvola2004 --help'");
  }
}

TEST(CommandLine, VersionPrintsTheBuildsVersionAndExits0) {
  // The third list shows that arguments are taken in order: --version settles the outcome before
  // the unknown --foo is reached, though --scale=2 ahead of it has been accepted.
  for (const auto& args : {std::vector<const char*>{"--version"}, std::vector<const char*>{"-V"},
                           std::vector<const char*>{"--scale=2", "--version", "--foo"}}) {
    const CommandLine line = Parse(args);
    ASSERT_TRUE(line.exitStatus.has_value());
    EXPECT_EQ(*line.exitStatus, 0);
    // KIUVOLA_VERSION has to be a string literal, since it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(line.output, "kiuvola2004 " KIUVOLA_VERSION "\n");
    EXPECT_EQ(line.error, "");
  }
}

TEST(CommandLine, HelpListsEveryOptionAndKeyAndExits0) {
  EXPECT_EQ(Parse({"-h"}).output, Parse({"--help"}).output);
  // An empty optional does not equal 0, so this also checks that a status was set.
  EXPECT_EQ(Parse({"-h"}).exitStatus, 0);
  // --help comes first and decides, so the unknown option after it leaves no error. With the two
  // the other way round, the refused lists expect status 2.
  const CommandLine line = Parse({"--help", "--bogus"});
  ASSERT_TRUE(line.exitStatus.has_value());
  EXPECT_EQ(*line.exitStatus, 0);
  EXPECT_EQ(line.error, "");
  const std::string& help = line.output;
  // Searching backwards from position 0 can match at the very start or not at all, which makes
  // this a test for the prefix.
  EXPECT_EQ(help.rfind("Usage: kiuvola2004 ", 0), 0u) << help;
  EXPECT_EQ(help.back(), '\n');
  for (const char* word : {"--scale N",
                           "--speed P",
                           "--fullscreen",
                           "--paused",
                           "--pause-unfocused",
                           "--help",
                           "--version",
                           "--record FILE",
                           "--play FILE",
                           "--timedemo FILE",
                           "--scores",
                           "1-4",
                           "10-100",
                           "Space",
                           "Escape",
                           "F2",
                           "Pause",
                           "F11",
                           "Alt+Enter",
                           "Ctrl+Q",
                           "--mute",
                           "--integer-scale",
                           "--no-config",
                           "-h,",
                           "-V,",
                           "kiuvola2004.conf"}) {
    // Looks for presence alone; the order and layout of the help are free, apart from the line
    // starts checked below.
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  // Single letters, each at the start of its line in the keys' list.
  for (const char* key : {"\n  I ", "\n  O ", "\n  A ", "\n  S ", "\n  P or Pause ", "\n  M "}) {
    // A bare "I" or "A" would be found inside other words, so the line end and the indent are part
    // of the pattern.
    EXPECT_NE(help.find(key), std::string::npos) << key;
  }
}

// --no-loss-panel keeps a lost game's window bare, whatever the settings file says; it is the
// command line's negated form of the file's loss-panel, and takes no value.
TEST(CommandLine, NoLossPanelKeepsTheBarePictureWhateverTheFileSays) {
  EXPECT_TRUE(Parse({}).options.lossPanel);
  EXPECT_FALSE(Parse({"--no-loss-panel"}).options.lossPanel);
  Options file;
  // The default already, but set here to state the case: the file asks for the panel and the
  // option still turns it off.
  file.lossPanel = true;
  const char* const args[] = {"kiuvola2004", "--no-loss-panel", nullptr};
  EXPECT_FALSE(ParseCommandLine(2, args, file).options.lossPanel);
  // The option has no positive form; "--loss-panel" is refused just as a value on the negated one
  // is.
  for (const char* arg : {"--no-loss-panel=yes", "--loss-panel"}) {
    const CommandLine line = Parse({arg});
    EXPECT_EQ(line.exitStatus, 2) << arg;
  }
  const std::string help = Parse({"--help"}).output;
  // The line end and six spaces require the option to start a line of its own in the help.
  EXPECT_NE(help.find("\n      --no-loss-panel "), std::string::npos);
  // The comma tells the name in the list of settings from the option's own line, where a space
  // follows it.
  EXPECT_NE(help.find("loss-panel,"), std::string::npos) << "not among the settings";
}

TEST(CommandLine, NoPadIgnoresThePadsWhateverTheFileSays) {
  EXPECT_TRUE(Parse({}).options.pad);
  EXPECT_FALSE(Parse({"--no-pad"}).options.pad);
  Options file;
  // As with the loss panel, the file says yes and the option has the last word.
  file.pad = true;
  const char* const args[] = {"kiuvola2004", "--no-pad", nullptr};
  EXPECT_FALSE(ParseCommandLine(2, args, file).options.pad);
  // The message is checked as well as the status, so that it is the value that is refused and not
  // the option's name.
  const CommandLine valued = Parse({"--no-pad=yes"});
  EXPECT_EQ(valued.exitStatus, 2);
  EXPECT_NE(valued.error.find("option '--no-pad' takes no value"), std::string::npos);
  EXPECT_NE(Parse({"--help"}).output.find("--no-pad"), std::string::npos);
  // The table's pad entries are the settings file's "pad" and "pad-throw", not options.
  for (const char* arg : {"--pad", "--pad-throw=b", "--pad-throw"}) {
    const CommandLine line = Parse({arg});
    EXPECT_EQ(line.exitStatus, 2) << arg;
    // Checks the reason too: "--pad-throw" without a value must be unknown, not an option that
    // "needs a value", which would mean the name had been found.
    EXPECT_NE(line.error.find("unknown option"), std::string::npos) << arg;
  }
}

TEST(CommandLine, NoArgumentsAtAllIsAPlainStart) {
  // A count of 0 comes with a null array here, so the parser must not read even the program's name
  // before it looks at the count.
  EXPECT_FALSE(ParseCommandLine(0, nullptr).exitStatus.has_value());
  const char* const only[] = {"kiuvola2004", nullptr};
  // The usual plain start: the program's name alone is not taken for an unexpected argument.
  EXPECT_FALSE(ParseCommandLine(1, only).exitStatus.has_value());
}

}  // namespace
}  // namespace kv::app
