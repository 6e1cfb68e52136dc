// The keymap: SDL's keys as the platform's key codes, letters by the layout, and the game's keys
// released as they went down.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/keys.h"
#include "platform/window_state.h"

namespace kv::platform {
namespace {

SDL_Keysym Sym(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
  SDL_Keysym key{};
  key.sym = sym;
  key.scancode = scancode;
  key.mod = mod;
  return key;
}

constexpr SDL_Keycode kCyrillicShortI = 0x439;  // where Q is on a Russian layout
constexpr SDL_Keycode kCyrillicEf = 0x444;      // where A is
constexpr SDL_Keycode kOUmlaut = 0xF6;          // where ; is on a Finnish layout

TEST(KeymapTest, KeysAreNamedByTheLayoutWhereItHasLatinLettersAndByTheirPlaceWhereNot) {
  struct Case {
    const char* name;
    SDL_Keysym key;
    Key want;
  };
  const Case cases[] = {
      {"A", Sym(SDLK_a, SDL_SCANCODE_A), Key::A},
      {"French A, in the place of Q", Sym(SDLK_a, SDL_SCANCODE_Q), Key::A},
      {"French Q, in the place of A", Sym(SDLK_q, SDL_SCANCODE_A), Key::Q},
      {"Z", Sym(SDLK_z, SDL_SCANCODE_Z), Key::Z},
      {"Russian, in the place of Q", Sym(kCyrillicShortI, SDL_SCANCODE_Q), Key::Q},
      {"Russian, in the place of A", Sym(kCyrillicEf, SDL_SCANCODE_A), Key::A},
      {"Finnish o with dots", Sym(kOUmlaut, SDL_SCANCODE_SEMICOLON), Key::Other},
      {"semicolon", Sym(SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON), Key::Other},
      {"digit", Sym(SDLK_1, SDL_SCANCODE_1), Key::Other},
      {"Escape", Sym(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), Key::Escape},
      {"Space", Sym(SDLK_SPACE, SDL_SCANCODE_SPACE), Key::Space},
      {"Enter", Sym(SDLK_RETURN, SDL_SCANCODE_RETURN), Key::Return},
      {"keypad Enter", Sym(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER), Key::KeypadEnter},
      {"Pause", Sym(SDLK_PAUSE, SDL_SCANCODE_PAUSE), Key::Pause},
      {"F1", Sym(SDLK_F1, SDL_SCANCODE_F1), Key::F1},
      {"F2", Sym(SDLK_F2, SDL_SCANCODE_F2), Key::F2},
      {"F11", Sym(SDLK_F11, SDL_SCANCODE_F11), Key::F11},
      {"F12", Sym(SDLK_F12, SDL_SCANCODE_F12), Key::F12},
      {"F13", Sym(SDLK_F13, SDL_SCANCODE_F13), Key::Other},
      {"left Shift", Sym(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT), Key::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StrokeOf(c.key).key, c.want);
  }
}

TEST(KeymapTest, ModifiersOnEitherSideCount) {
  struct Case {
    Uint16 mod;
    bool shift, ctrl, alt;
  };
  const Case cases[] = {
      {KMOD_NONE, false, false, false},
      {KMOD_LSHIFT, true, false, false},
      {KMOD_RSHIFT, true, false, false},
      {KMOD_LCTRL, false, true, false},
      {KMOD_RCTRL, false, true, false},
      {KMOD_LALT, false, false, true},
      {KMOD_RALT, false, false, true},
      {KMOD_CAPS | KMOD_NUM, false, false, false},
      {KMOD_LCTRL | KMOD_LALT, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mod);
    const KeyStroke stroke = StrokeOf(Sym(SDLK_q, SDL_SCANCODE_Q, c.mod));
    EXPECT_EQ(stroke.key, Key::Q);
    EXPECT_EQ(stroke.shift, c.shift);
    EXPECT_EQ(stroke.ctrl, c.ctrl);
    EXPECT_EQ(stroke.alt, c.alt);
  }
}

class KeymapStateTest : public testing::Test {
 protected:
  void SetUp() override {
    ForgetHeldKeys();
    ReleaseAllKeys();
  }
  void TearDown() override { SetUp(); }
};

TEST_F(KeymapStateTest, KeysGoToTheKeyStateAsThePlatformNamesThem) {
  // A key the platform does not name goes nowhere.
  KeyWentDown(Sym(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT));
  KeyWentDown(Sym(SDLK_1, SDL_SCANCODE_1));
  EXPECT_FALSE(PollKey(Key::Other));
  // By the layout, and by their place on a layout without Latin letters.
  KeyWentDown(Sym(SDLK_s, SDL_SCANCODE_S));
  KeyWentDown(Sym(kCyrillicEf, SDL_SCANCODE_A));
  KeyWentDown(Sym(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE));
  KeyWentDown(Sym(SDLK_F2, SDL_SCANCODE_F2));
  for (Key key : {Key::S, Key::A, Key::Escape, Key::F2}) {
    EXPECT_TRUE(PollKey(key)) << static_cast<int>(key);
  }
  for (Key key : {Key::Space, Key::I, Key::O, Key::Q}) {
    EXPECT_FALSE(PollKey(key)) << static_cast<int>(key);
  }
}

TEST_F(KeymapStateTest, AKeyIsReleasedAsTheKeyItWentDownAs) {
  // The layout changes while the key in the place of A is held: there it now types Q.
  KeyWentDown(Sym(SDLK_a, SDL_SCANCODE_A));
  KeyWentUp(Sym(SDLK_q, SDL_SCANCODE_A));
  EXPECT_TRUE(PollKey(Key::A)) << "the press is still reported once";
  EXPECT_FALSE(PollKey(Key::A)) << "but the key is up";
  // Forgotten keys are released by what they are now.
  KeyWentDown(Sym(SDLK_i, SDL_SCANCODE_I));
  ForgetHeldKeys();
  KeyWentUp(Sym(SDLK_o, SDL_SCANCODE_I));
  EXPECT_TRUE(PollKey(Key::I));
  EXPECT_TRUE(PollKey(Key::I)) << "still held: its release went to O";
}

}  // namespace
}  // namespace kv::platform
