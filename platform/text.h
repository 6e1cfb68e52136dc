// Text on a surface: fonts found by name through the system's font configuration.
#pragma once

#include <string>
#include <string_view>

#include "platform/raster.h"

namespace kv::platform {

// The font file the system offers for a family name and weight: "Arial" becomes its
// metric-compatible substitute, an unknown name the system's own choice.
std::string FindFontFile(const std::string& family, int weight);

// Prints UTF-8 text with its top-left corner at the surface's current position (drawing units),
// in its font and text colour, on a transparent background.
void Print(Surface& surface, std::string_view text);

}  // namespace kv::platform
