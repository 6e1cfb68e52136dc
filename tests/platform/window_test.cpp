// Opening the window: the display chosen, and the driver asked for by name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/raster.h"
#include "platform/video.h"
#include "support/fixtures.h"
#include "support/system_fixture.h"

namespace kv::platform {
namespace {

// Each case runs in a child process, so its environment changes and its exit never reach the test
// program. Exit code 1 and the anchored pattern must both hold: one more line on stderr, before or
// after the expected one, fails the case.
TEST_F(SystemTest, NoDisplayEndsWithOneLineThatSaysWhy) {
  struct Case {
    const char* name;
    const char* display;      // nullptr: unset
    // Null and "" differ here: null removes the variable, while "" sets it to an empty value,
    // which must end in the same message as unset.
    const char* videoDriver;  // nullptr: unset
    const char* line;         // the whole of stderr: no library may speak first
  };
  const Case cases[] = {
      {"nothing set", nullptr, nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"empty driver choice", nullptr, "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"an X server that is not there", ":987", nullptr, "cannot open display :987"},
      {"X11 asked for, no X server", nullptr, "x11", "cannot start the video driver x11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // If the window does open, the child exits with 0 and fails the case. If it hangs, the alarm's
    // signal ends it after 20 seconds, which is no normal exit and fails too.
    EXPECT_EXIT(
        {
          alarm(20);
          if (c.display)
            setenv("DISPLAY", c.display, 1);
          else
            unsetenv("DISPLAY");
          unsetenv("WAYLAND_DISPLAY");
          if (c.videoDriver)
            setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
          else
            unsetenv("SDL_VIDEODRIVER");
          CreateGameWindow(kWindow);
          std::fputs("a window opened\n", stderr);
          std::exit(0);
        },
        testing::ExitedWithCode(1),
        "^kiuvola2004: no display: " + test::RegexQuoted(c.line) + "\n$");
  }
}

// Success is exit code 0 with nothing on stderr, through drawing and a second close of a closed
// window. The small block at 795,595 reaches 805,605, 5 pixels past the 800x600 client image on
// both axes, and the last rectangle starts at -5,-5.
TEST_F(SystemTest, AHeadlessDriverAskedForByNameOpensTheWindow) {
  for (const char* driver : {"dummy", "offscreen"}) {
    SCOPED_TRACE(driver);
    EXPECT_EXIT(
        {
          alarm(20);
          unsetenv("DISPLAY");
          unsetenv("WAYLAND_DISPLAY");
          setenv("SDL_VIDEODRIVER", driver, 1);
          CreateGameWindow(kWindow);
          ShowGameWindow();
          const Image client = MakeImage(800, 600, 0x00FF0000);
          // A content block larger than the window, and a smaller one, partly off it.
          ShowFrame(client, MakeImage(1000, 700, 0x0000FF00), Rect{2, 2, 1000, 700}, {});
          ShowFrame(client, MakeImage(10, 10, 0x000000FF), Rect{795, 595, 10, 10},
                    {Rect{0, 0, 10, 10}, Rect{-5, -5, 30, 30}});
          CloseGameWindow();
          CloseGameWindow();
          std::exit(0);
        },
        testing::ExitedWithCode(0), "^$");
  }
}

}  // namespace
}  // namespace kv::platform
