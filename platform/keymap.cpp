// The keymap: SDL's keys as the platform's own key codes.
#include <array>
#include <optional>

#include "platform/window_state.h"

namespace kv::platform {

namespace {

// The key each physical key went down as, so that its release is the same key even if the layout
// changed while it was held.
std::array<std::optional<Key>, SDL_NUM_SCANCODES> heldAs;

// Letters go by the layout's meaning, as on the keyboards the game was made for: the key that
// types "a" is A. A layout without Latin letters gives no such keycode, and there the key in the
// A position is A, so that the game can still be played.
Key KeyOf(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
      return Key::Return;
    case SDLK_KP_ENTER:
      return Key::KeypadEnter;
    case SDLK_PAUSE:
      return Key::Pause;
    default:
      break;
  }
  if (key.sym >= SDLK_F1 && key.sym <= SDLK_F12) {
    return static_cast<Key>(static_cast<int>(Key::F1) + (key.sym - SDLK_F1));
  }
  const bool latinLayout = key.sym >= 0 && key.sym < 0x80;
  if (latinLayout) {
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) {
      return static_cast<Key>(static_cast<int>(Key::A) + (key.sym - SDLK_a));
    }
    return Key::Other;
  }
  switch (key.scancode) {
    case SDL_SCANCODE_ESCAPE:
      return Key::Escape;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    default:
      break;
  }
  if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z) {
    return static_cast<Key>(static_cast<int>(Key::A) + (key.scancode - SDL_SCANCODE_A));
  }
  return Key::Other;
}

}  // namespace

KeyStroke StrokeOf(const SDL_Keysym& key) {
  return KeyStroke{.key = KeyOf(key),
                   .shift = (key.mod & KMOD_SHIFT) != 0,
                   .ctrl = (key.mod & KMOD_CTRL) != 0,
                   .alt = (key.mod & KMOD_ALT) != 0};
}

void KeyWentDown(const SDL_Keysym& sym) {
  const Key key = KeyOf(sym);
  if (key == Key::Other) return;
  if (sym.scancode < SDL_NUM_SCANCODES) heldAs[sym.scancode] = key;
  KeyPressed(key);
}

void KeyWentUp(const SDL_Keysym& sym) {
  const Key now = KeyOf(sym);
  std::optional<Key> key;
  if (now != Key::Other) key = now;
  if (sym.scancode < SDL_NUM_SCANCODES) {
    std::optional<Key>& held = heldAs[sym.scancode];
    if (held) key = held;
    held.reset();
  }
  if (key) KeyReleased(*key);
}

void ForgetHeldKeys() { heldAs.fill(std::nullopt); }

}  // namespace kv::platform
