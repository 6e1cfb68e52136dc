// The keymap: SDL's keys as the platform's own key codes, and as the keys the game reads.
#include <array>
#include <optional>

#include "platform/window_state.h"

namespace kv::platform {

namespace {

// The game key each physical key went down as, so that its release is the same game key even
// if the layout changed while it was held.
std::array<std::optional<GameKey>, SDL_NUM_SCANCODES> heldAs;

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

std::optional<GameKey> GameKeyOf(Key key) {
  switch (key) {
    case Key::Escape:
      return GameKey::Escape;
    case Key::Space:
      return GameKey::Space;
    case Key::A:
      return GameKey::A;
    case Key::I:
      return GameKey::I;
    case Key::O:
      return GameKey::O;
    case Key::S:
      return GameKey::S;
    default:
      return std::nullopt;
  }
}

}  // namespace

KeyStroke StrokeOf(const SDL_Keysym& key) {
  return KeyStroke{KeyOf(key), (key.mod & KMOD_SHIFT) != 0, (key.mod & KMOD_CTRL) != 0,
                   (key.mod & KMOD_ALT) != 0};
}

void GameKeyDown(const SDL_Keysym& key) {
  const std::optional<GameKey> game = GameKeyOf(KeyOf(key));
  if (!game) return;
  if (key.scancode < SDL_NUM_SCANCODES) heldAs[key.scancode] = game;
  KeyPressed(*game);
}

void GameKeyUp(const SDL_Keysym& key) {
  std::optional<GameKey> game = GameKeyOf(KeyOf(key));
  if (key.scancode < SDL_NUM_SCANCODES) {
    std::optional<GameKey>& held = heldAs[key.scancode];
    if (held) game = held;
    held.reset();
  }
  if (game) KeyReleased(*game);
}

void ForgetHeldKeys() { heldAs.fill(std::nullopt); }

}  // namespace kv::platform
