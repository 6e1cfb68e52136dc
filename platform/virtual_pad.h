// The test build's pad, never in the shipped game (platform/virtual_pad.cpp).
#pragma once

namespace kv::platform {

// Where KIUVOLA_TEST_PAD names a pipe: a thread reads it, and plugs, presses and unplugs SDL's
// virtual game controller as its lines say. Called once SDL's game controllers have started.
void StartVirtualPad();

}  // namespace kv::platform
