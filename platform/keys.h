// The keys as the platform reports them: its own codes, whatever the system's are.
#pragma once

namespace kv::platform {

// A letter is the one the key types where the layout has Latin letters, and the one in its place
// where it has none (on a Russian layout the key left of W is Q), so that the keys can still be
// found there.
enum class Key {
  Other,  // a key that none of the below names
  Escape,
  Space,
  Return,
  KeypadEnter,
  Pause,
  // clang-format off
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  // clang-format on
};

// A key struck, with the modifiers held down as it was (left or right alike).
struct KeyStroke {
  Key key = Key::Other;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

}  // namespace kv::platform
