// The picture loader: Windows bitmaps and JPEG files, read whole and decoded to XRGB pixels.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/raster.h"

namespace kv::platform {

// No picture the game reads is larger than this on either side; a header that declares more is
// treated as corrupt before anything is allocated for it.
constexpr int kMaxPictureSide = 8192;
constexpr long long kMaxPicturePixels = 4096LL * 4096LL;

// Reads the file at path, every time, and decodes it, unless its bytes are those last decoded for
// that path: then the picture decoded from them is handed out again. A file that is missing,
// unreadable, truncated, corrupt or too large ends the program with a run-time failure report
// naming the file.
Picture LoadPicture(const std::string& path);

// The same decoding from bytes in memory; an empty answer where the data cannot be decoded.
std::optional<Image> DecodePicture(const unsigned char* data, std::size_t size);

}  // namespace kv::platform
