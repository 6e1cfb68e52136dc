// The tests' checksums: one hash (FNV-1a, 64 bits) for the state and the frames of recorded games.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/raster.h"

namespace kv::test {

constexpr std::uint64_t kHashStart = 0xCBF29CE484222325ULL;

// The hash taken on over the low `bytes` bytes of v, the lowest first.
std::uint64_t Mix(std::uint64_t h, std::uint64_t v, int bytes = 8);

// The background pictures a frame may show, by file name, as the game loads them from the pics
// folder (the loader hands out the same picture for the same file).
using Backgrounds = std::vector<std::pair<platform::Picture, std::string>>;
Backgrounds BackgroundsIn(const std::string& pics, std::initializer_list<const char*> files);

// A checksum of the frame on the display as the rules drew it: its draw calls, not their pixels
// (0 where they are not known), then its background's file name, or its colour.
std::uint64_t FrameDigest(const Backgrounds& backgrounds);

}  // namespace kv::test
