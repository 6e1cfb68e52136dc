// The game started over the fake system, as the tests and the benchmarks start it.
#pragma once

#include <string>

#include "window/fgame.h"

namespace kv::test {

// A fresh fake system whose program folder is folder, no key down and the game state zeroed;
// then the window's surfaces and timers as the settings ask, and StartGame when start is true.
void BootGame(const std::string& folder, const fGame::Settings& settings = {}, bool start = true);

}  // namespace kv::test
