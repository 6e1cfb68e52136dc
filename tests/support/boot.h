// The game started over the fake system, as the tests and the benchmarks start it.
#pragma once

#include <string>

#include "play/setup.h"

namespace kv::test {

// A fresh fake system whose program folder is folder, no key down and the game state zeroed;
// then a new run of the play layer as the setup asks, and StartGame when start is true.
void BootGame(const std::string& folder, const play::Setup& setup = {}, bool start = true);

}  // namespace kv::test
