// The picture decoder against arbitrary bytes: every input either decodes to a whole picture of
// an allowed size or is turned away, without a crash, a sanitizer report, a hang or a huge
// allocation (the fuzzer's own limits catch those two).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/picture.h"
#include "platform/system.h"

namespace kv::platform {

// Decoding in memory never ends the program: turning a file away is LoadPicture's business.
[[noreturn]] void Fatal(std::string_view error) {
  std::fprintf(stderr, "DecodePicture reported a failure: %.*s\n", static_cast<int>(error.size()),
               error.data());
  std::abort();
}

}  // namespace kv::platform

namespace {

// The first pixel with its top byte set, or null. Uninstrumented, as the decoder's own per-pixel
// passes are (coverage.ignore): a compare traced for each of millions of pixels teaches the
// fuzzer nothing and makes a large picture cost seconds.
[[gnu::noinline]] const kv::platform::Pixel* FirstWithTopByte(const kv::platform::Pixel* pixels,
                                                              std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if ((pixels[i] & 0xFF000000u) != 0) return pixels + i;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv::platform;
  const std::optional<Image> image = DecodePicture(data, size);
  if (!image) return 0;
  const bool sane = image->width > 0 && image->height > 0 && image->width <= kMaxPictureSide &&
                    image->height <= kMaxPictureSide &&
                    static_cast<long long>(image->width) * image->height <= kMaxPicturePixels &&
                    image->pixels.size() == static_cast<std::size_t>(image->width) * image->height;
  if (!sane) {
    std::fprintf(stderr, "decoded a %d x %d picture with %zu pixels\n", image->width, image->height,
                 image->pixels.size());
    std::abort();
  }
  // The drawing code takes pixels as 0x00RRGGBB.
  const Pixel* top = FirstWithTopByte(image->pixels.data(), image->pixels.size());
  if (top != nullptr) {
    std::fprintf(stderr, "decoded pixel 0x%08X has its top byte set\n",
                 static_cast<unsigned>(*top));
    std::abort();
  }
  return 0;
}
