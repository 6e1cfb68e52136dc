// The pads through SDL's game controllers, on SDL's own virtual one: each comes, presses and goes
// as the window's events, in the platform's own button codes.
#include "platform/pad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>

#include "platform/system.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "support/system_fixture.h"

namespace kv::platform {
namespace {

// The next event that is not a tick of the 1 ms timer: none within a thousand of them.
std::optional<Event> NextPadEvent(TimerId tick) {
  for (int i = 0; i < 1000; ++i) {
    const Event event = WaitEvent(tick);
    if (event.kind != EventKind::TimerTick) return event;
  }
  return std::nullopt;
}

// The settings name the buttons as SDL's mappings do, and each name is its button's.
TEST(PadButtons, AreNamedAsInSDLsMappings) {
  for (int b = 0; b < static_cast<int>(Button::Count); ++b) {
    const char* sdl =
        SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b));
    ASSERT_NE(sdl, nullptr) << b;
    EXPECT_EQ(ButtonName(static_cast<Button>(b)), sdl);
    EXPECT_EQ(ButtonNamed(sdl), static_cast<Button>(b));
  }
  EXPECT_EQ(ButtonNamed("LeftShoulder"), std::nullopt);
  EXPECT_EQ(ButtonNamed(""), std::nullopt);
}

TEST_F(SystemTest, APadComesPressesAndGoesAsEvents) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  // The dummy driver's window never has the focus, without which SDL holds a pad's presses back.
  ScopedEnv background("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
  DeleteAllTimers();
  CreateGameWindow(kWindow);
  const TimerId tick = CreateTimer(1, true, MonotonicMillis());
  StartPads();
  EXPECT_FALSE(PadConnected());

  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  const int id = SDL_JoystickInstanceID(pad);

  std::optional<Event> event = NextPadEvent(tick);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, EventKind::PadAdded);
  EXPECT_EQ(event->pad, id);
  EXPECT_TRUE(PadConnected());

  // SDL's buttons in their own order, each as the platform's: a few across the range.
  for (const auto& [sdl, ours] :
       {std::pair{SDL_CONTROLLER_BUTTON_A, Button::A},
        std::pair{SDL_CONTROLLER_BUTTON_X, Button::X},
        std::pair{SDL_CONTROLLER_BUTTON_START, Button::Start},
        std::pair{SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Button::LeftShoulder},
        std::pair{SDL_CONTROLLER_BUTTON_DPAD_DOWN, Button::DPadDown}}) {
    SCOPED_TRACE(std::string(ButtonName(ours)));
    for (const bool down : {true, false}) {
      SDL_JoystickSetVirtualButton(pad, sdl, down ? SDL_PRESSED : SDL_RELEASED);
      event = NextPadEvent(tick);
      ASSERT_TRUE(event);
      EXPECT_EQ(event->kind, EventKind::PadButton);
      EXPECT_EQ(event->pad, id);
      EXPECT_EQ(event->button, ours);
      EXPECT_EQ(event->on, down);
    }
  }

  SDL_JoystickClose(pad);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
  event = NextPadEvent(tick);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->kind, EventKind::PadRemoved);
  EXPECT_EQ(event->pad, id);
  EXPECT_FALSE(PadConnected());

  StopPads();
  DropTakenTick();  // the tick that came with the last event is no other test's
  DeleteAllTimers();
  CloseGameWindow();
}

}  // namespace
}  // namespace kv::platform
