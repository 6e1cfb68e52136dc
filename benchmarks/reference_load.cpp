// The reference load that tools/measure.py runs beside the game: one plain copy of the 900 x 776
// back buffer, 100 times a second, for the seconds given. What the game and its X server cost is
// told as a multiple of what this costs in the same run.
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  constexpr std::size_t kBytes = 900u * 776u * 4u;
  std::vector<std::uint8_t> from(kBytes, 1), to(kBytes, 0);
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  const long copies = static_cast<long>(seconds * 100);
  for (long i = 0; i < copies; ++i) {
    std::memcpy(to.data(), from.data(), kBytes);
    from[static_cast<std::size_t>(i) % kBytes] ^=
        to[0];  // keeps the copy from being optimised away
    next.tv_nsec += 10'000'000;
    if (next.tv_nsec >= 1'000'000'000) {
      next.tv_nsec -= 1'000'000'000;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
  return to[kBytes / 2] == 7 ? 1 : 0;
}
