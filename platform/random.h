// The pseudo-random generator of the rules: uniform draws in [0, 1), reseeded from a number.
#pragma once

namespace kv::platform {

void Randomize(float seed);
float Rnd();

}  // namespace kv::platform
