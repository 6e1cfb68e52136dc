// The keys the game reads, with the two answers a poll gives: down now, or pressed since the
// last poll of that key.
#pragma once

namespace kv::platform {

enum class GameKey { Escape, Space, A, I, O, S, Count };

// What holds a key down: the keyboard, or the pads' buttons. A key is down while any of its
// sources holds it, and a press is a new one only when none held it before.
enum class KeySource { Keyboard, Pad };

// Fed by the event pump (and by tests standing in for it). An auto-repeat is not a new press.
void KeyPressed(GameKey key, KeySource source = KeySource::Keyboard);
void KeyReleased(GameKey key, KeySource source = KeySource::Keyboard);
// The window lost the input focus: every key counts as released and no press is pending.
void ReleaseAllKeys();
// Every pressed-since report is dropped; a key held down still counts as down.
void ForgetPresses();

// True if the key is down now or was pressed since the last poll of that key; the poll
// consumes that pressed-since report.
bool PollKey(GameKey key);

}  // namespace kv::platform
