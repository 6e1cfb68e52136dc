#include "platform/picture.h"

#include <SDL_image.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "language/language.h"
#include "platform/file.h"
#include "platform/handles.h"
#include "platform/system.h"

namespace kv::platform {

namespace {

// The largest picture file worth reading: an uncompressed 32-bit bitmap at the pixel bound, plus
// room for headers and a palette. Anything bigger cannot be a picture we accept.
constexpr std::size_t kMaxFileBytes = static_cast<std::size_t>(kMaxPicturePixels) * 4 + (1u << 20);

// Clears the top byte of every pixel: the drawing code takes pixels as 0x00RRGGBB, and neither
// libjpeg-turbo's X byte nor SDL's converter promises a zero there. A per-pixel pass with nothing
// to learn from, so the fuzzer build leaves it uninstrumented (tests/robust/coverage.ignore),
// which an inlined copy would escape.
[[gnu::noinline]] void ClearTopBytes(Pixel* pixels, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) pixels[i] &= 0x00FFFFFFu;
}

bool SizeAllowed(long long width, long long height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

// ---- JPEG ------------------------------------------------------------------------------------

// One decompressor, kept for the program's life: creating it costs more than decoding a small
// picture.
JpegPtr jpegHandle;

std::optional<Image> DecodeJpegWith(tjhandle handle, const unsigned char* data, std::size_t size) {
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(handle, data, static_cast<unsigned long>(size), &width, &height,
                          &subsampling, &colourspace) != 0)
    return std::nullopt;
  if (!SizeAllowed(width, height)) return std::nullopt;

  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Truncated or damaged data is only a warning to libjpeg (it pads with grey): make it an error
  // at once. The scan limit stops a hostile progressive file from taking forever.
  const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS | TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE;
  if (tjDecompress2(handle, data, static_cast<unsigned long>(size),
                    reinterpret_cast<unsigned char*>(image.pixels.data()), width, width * 4, height,
                    TJPF_BGRX, flags) != 0)
    return std::nullopt;

  // BGRX in memory is 0x??RRGGBB in a little-endian word, and libjpeg-turbo fills the X byte
  // with 0xFF; one cheap pass clears it where that happened.
  if ((image.pixels.front() | image.pixels.back()) & 0xFF000000u) {
    ClearTopBytes(image.pixels.data(), image.pixels.size());
  }
  return image;
}

std::optional<Image> DecodeJpeg(const unsigned char* data, std::size_t size) {
  if (!jpegHandle) jpegHandle.reset(tjInitDecompress());
  if (!jpegHandle) return std::nullopt;
  std::optional<Image> image = DecodeJpegWith(jpegHandle.get(), data, size);
  // A failed decode can leave the handle failing every later call: start afresh next time.
  if (!image) jpegHandle.reset();
  return image;
}

// ---- Windows bitmaps -------------------------------------------------------------------------

std::uint32_t Get16(const unsigned char* p) { return p[0] | (p[1] << 8); }
std::uint32_t Get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The decoder trusts the header and allocates whatever it declares, so the header is checked
// here first: a sane layout, a size within bounds, and pixel data the file actually holds.
bool BmpHeaderSane(const unsigned char* data, std::size_t size) {
  constexpr std::size_t kFileHeader = 14;
  if (size < kFileHeader + 4) return false;
  const std::uint32_t dataOffset = Get32(data + 10);
  const std::uint32_t infoSize = Get32(data + 14);

  long long width = 0, height = 0;
  std::uint32_t planes = 0, bitCount = 0, compression = 0;
  bool topDown = false;
  if (infoSize == 12) {  // OS/2 core header: unsigned 16-bit sizes, no compression
    if (size < kFileHeader + 12) return false;
    width = Get16(data + 18);
    height = Get16(data + 20);
    planes = Get16(data + 22);
    bitCount = Get16(data + 24);
  } else if (infoSize >= 40 && infoSize <= 124) {
    if (size < kFileHeader + 40) return false;
    width = static_cast<std::int32_t>(Get32(data + 18));
    height = static_cast<std::int32_t>(Get32(data + 22));
    planes = Get16(data + 26);
    bitCount = Get16(data + 28);
    compression = Get32(data + 30);
    if (height < 0) {
      topDown = true;
      height = -height;  // a 64-bit value, so even INT32_MIN negates safely
    }
  } else {
    return false;
  }

  if (!SizeAllowed(width, height) || planes != 1) return false;
  switch (bitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }
  enum : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };
  switch (compression) {
    case kRgb:
      break;
    case kRle8:
      if (bitCount != 8 || topDown) return false;
      break;
    case kRle4:
      if (bitCount != 4 || topDown) return false;
      break;
    case kBitFields:
    case kAlphaBitFields:
      if (bitCount != 16 && bitCount != 32) return false;
      break;
    default:
      return false;  // embedded JPEG/PNG and the rest
  }

  if (dataOffset < kFileHeader + infoSize || dataOffset >= size) return false;
  if (compression == kRle8 || compression == kRle4) return true;  // length unknown until decoded
  const long long rowBytes = (width * bitCount + 31) / 32 * 4;
  return rowBytes * height <= static_cast<long long>(size - dataOffset);
}

std::optional<Image> DecodeBmp(const unsigned char* data, std::size_t size) {
  if (!BmpHeaderSane(data, size)) return std::nullopt;
  const RWopsPtr rw(SDL_RWFromConstMem(data, static_cast<int>(size)));
  if (!rw) return std::nullopt;
  const SurfacePtr loaded(IMG_LoadBMP_RW(rw.get()));
  if (!loaded) return std::nullopt;
  const SurfacePtr converted(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_XRGB8888, 0));
  if (!converted) return std::nullopt;

  std::optional<Image> result;
  if (SizeAllowed(converted->w, converted->h) && !SDL_MUSTLOCK(converted)) {
    Image image;
    image.width = converted->w;
    image.height = converted->h;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    const auto* base = static_cast<const unsigned char*>(converted->pixels);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * sizeof(Pixel);
    for (int y = 0; y < image.height; ++y) {
      std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                  base + static_cast<std::size_t>(y) * converted->pitch, rowBytes);
    }
    ClearTopBytes(image.pixels.data(), image.pixels.size());
    result = std::move(image);
  }
  return result;
}

}  // namespace

std::optional<Image> DecodePicture(const unsigned char* data, std::size_t size) {
  if (!data) return std::nullopt;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
    return DecodeJpeg(data, size);
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return DecodeBmp(data, size);
  return std::nullopt;
}

Picture LoadPicture(const std::string& path) {
  // The last bytes decoded for each path, and their picture, kept for the program's life: the
  // game reads the same few files on every throw and every swim tick.
  struct Decoded {
    std::vector<unsigned char> bytes;
    Picture picture;
  };
  static auto& decoded = *new std::map<std::string, Decoded>;
  static std::vector<unsigned char> bytes;  // kept between loads, so reading allocates nothing

  const int error = ReadWholeFile(path, kMaxFileBytes, bytes);
  if (error == ENOENT)
    Fatal(language::Format(language::CommandText("File not found: %s"),
                           language::Printable(path).c_str()));
  if (error != 0 && error != EFBIG) {
    Fatal(language::Format(language::CommandText("Cannot read file: %s (%s)"),
                           language::Printable(path).c_str(), std::strerror(error)));
  }
  if (error == 0) {
    Decoded& last = decoded[path];
    if (last.picture && last.bytes == bytes) return last.picture;
    if (std::optional<Image> image = DecodePicture(bytes.data(), bytes.size())) {
      last.bytes = bytes;
      last.picture = std::make_shared<const Image>(std::move(*image));
      return last.picture;
    }
    decoded.erase(path);
  }
  Fatal(language::Format(language::CommandText("Invalid picture: %s"),
                         language::Printable(path).c_str()));
}

}  // namespace kv::platform
