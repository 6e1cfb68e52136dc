// Fixture files for the tests: pictures written from pixels, in fresh temporary folders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/raster.h"

namespace kv::test {

// Little-endian fields, for writing file headers by hand.
void Put16(std::string& out, unsigned value);
void Put32(std::string& out, std::uint32_t value);

// The text with every regular-expression character escaped, for death-test patterns that name
// a path.
std::string RegexQuoted(const std::string& text);

// A new empty folder under the system's temporary folder.
std::string MakeTempFolder();

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

// 24-bit bottom-up Windows bitmap of the image.
void WriteBmp(const std::string& path, const platform::Image& image);
// Baseline JPEG of the image; at quality 100 with 4:4:4 sampling, flat colours come back
// within a step or two per channel.
void WriteJpeg(const std::string& path, const platform::Image& image, int quality = 100);

}  // namespace kv::test
