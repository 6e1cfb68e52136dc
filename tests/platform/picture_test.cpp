#include "platform/picture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace kv::platform {
namespace {

using test::MakeTempFolder;
using test::Put16;
using test::Put32;
using test::WriteBmp;
using test::WriteFile;
using test::WriteJpeg;

std::optional<Image> Decode(const std::string& bytes) {
  return DecodePicture(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Every pixel different, and every channel busy, so that a swapped channel, a flipped row or a
// lost padding byte shows.
Image Gradient(int width, int height) {
  Image image = MakeImage(width, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.At(x, y) = (static_cast<Pixel>(x * 40 + 7) & 0xFF) << 16 |
                       (static_cast<Pixel>(y * 50 + 3) & 0xFF) << 8 |
                       (static_cast<Pixel>(x * 13 + y * 29 + 100) & 0xFF);
  return image;
}

// A Windows bitmap with a 40-byte header at any uncompressed depth. Palette depths index a
// palette of the image's own colours; 32-bit pixels carry `reserved` in their fourth byte.
std::string BmpBytes(const Image& image, int bitCount, bool topDown, std::uint8_t reserved = 0) {
  std::vector<Pixel> palette;
  if (bitCount <= 8) {
    for (Pixel p : image.pixels)
      if (std::find(palette.begin(), palette.end(), p) == palette.end()) palette.push_back(p);
  }
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(image.width) * bitCount + 31) / 32 * 4;
  const std::uint32_t offset = 54 + static_cast<std::uint32_t>(palette.size()) * 4;
  std::string out = "BM";
  Put32(out, offset + rowBytes * image.height);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(image.width));
  Put32(out, static_cast<std::uint32_t>(topDown ? -image.height : image.height));
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(bitCount));
  Put32(out, 0);
  Put32(out, rowBytes * image.height);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, static_cast<std::uint32_t>(palette.size()));
  Put32(out, 0);
  for (Pixel p : palette) Put32(out, p);  // B, G, R, 0: the same bytes as XRGB little-endian
  for (int i = 0; i < image.height; ++i) {
    const int y = topDown ? i : image.height - 1 - i;
    std::string row(rowBytes, '\0');
    for (int x = 0; x < image.width; ++x) {
      const Pixel p = image.At(x, y);
      if (bitCount <= 8) {
        const auto index =
            static_cast<unsigned>(std::find(palette.begin(), palette.end(), p) - palette.begin());
        const int bit = x * bitCount;
        row[bit / 8] = static_cast<char>(row[bit / 8] | (index << (8 - bitCount - bit % 8)));
      } else {
        const int bytes = bitCount / 8;
        row[x * bytes] = static_cast<char>(p & 0xFF);
        row[x * bytes + 1] = static_cast<char>((p >> 8) & 0xFF);
        row[x * bytes + 2] = static_cast<char>((p >> 16) & 0xFF);
        if (bytes == 4) row[x * bytes + 3] = static_cast<char>(reserved);
      }
    }
    out += row;
  }
  return out;
}

Image Stripes(int width, int height, std::vector<Pixel> colours) {
  Image image = MakeImage(width, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.At(x, y) = colours[(x + 2 * y) % colours.size()];
  return image;
}

void ExpectSamePixels(const Image& expected, const Image& actual) {
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x)
      ASSERT_EQ(actual.At(x, y), expected.At(x, y)) << "at " << x << "," << y;
}

TEST(PictureTest, BmpFromFileComesBackExactly) {
  const std::string path = MakeTempFolder() + "/gradient.bmp";
  const Image image = Gradient(5, 3);  // 15 bytes a row: the row padding must be skipped
  WriteBmp(path, image);
  ExpectSamePixels(image, *LoadPicture(path));
}

TEST(PictureTest, AFileIsReadEveryTimeButDecodedOncePerContent) {
  const std::string path = MakeTempFolder() + "/steam.bmp";
  WriteBmp(path, MakeImage(6, 4, 0x203040));
  const Picture first = LoadPicture(path);
  EXPECT_EQ(LoadPicture(path), first) << "the same bytes give the picture decoded from them";

  // Replaced on disk: the next load shows the new picture, and the old one stays as it was.
  WriteBmp(path, MakeImage(6, 4, 0xC0A080));
  const Picture second = LoadPicture(path);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->At(5, 3), 0xC0A080u);
  EXPECT_EQ(first->At(5, 3), 0x203040u);

  // Back to the first bytes: decoded again, to the same pixels.
  WriteBmp(path, MakeImage(6, 4, 0x203040));
  const Picture third = LoadPicture(path);
  EXPECT_NE(third, second);
  EXPECT_EQ(third->pixels, first->pixels);
}

TEST(PictureTest, BmpDepthsAndRowOrders) {
  const Image two = Stripes(13, 5, {0x000000, 0xFFFFFF});
  const Image sixteen = Stripes(9, 4,
                                {0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0xFFFF00,
                                 0x00FFFF, 0xFF00FF, 0x123456, 0xABCDEF});
  const Image gradient = Gradient(7, 6);
  const struct {
    const char* name;
    const Image& image;
    int bitCount;
    bool topDown;
    std::uint8_t reserved;
  } cases[] = {
      {"1-bit", two, 1, false, 0},
      {"4-bit", sixteen, 4, false, 0},
      {"8-bit", gradient, 8, false, 0},
      {"8-bit top-down", gradient, 8, true, 0},
      {"24-bit top-down", gradient, 24, true, 0},
      {"32-bit", gradient, 32, false, 0},
      {"32-bit with a busy fourth byte", gradient, 32, false, 0x7F},
      {"32-bit top-down", gradient, 32, true, 0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Image> decoded =
        Decode(BmpBytes(c.image, c.bitCount, c.topDown, c.reserved));
    ASSERT_TRUE(decoded.has_value());
    ExpectSamePixels(c.image, *decoded);
  }
}

TEST(PictureTest, RunLengthBmp) {
  // 4 x 2, 8-bit RLE: bottom row two of colour 0 then two of colour 1, top row four of colour 2.
  std::string out = "BM";
  const std::string data = std::string("\x02\x00\x02\x01\x00\x00\x04\x02\x00\x01", 10);
  Put32(out, 54 + 12 + static_cast<std::uint32_t>(data.size()));
  Put32(out, 0);
  Put32(out, 54 + 12);
  Put32(out, 40);
  Put32(out, 4);
  Put32(out, 2);
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 1);
  Put32(out, static_cast<std::uint32_t>(data.size()));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 3);
  Put32(out, 0);
  Put32(out, 0x0000FF);
  Put32(out, 0x00FF00);
  Put32(out, 0xFF0000);
  out += data;
  const std::optional<Image> decoded = Decode(out);
  ASSERT_TRUE(decoded.has_value());
  Image expected = MakeImage(4, 2, 0xFF0000);
  expected.At(0, 1) = expected.At(1, 1) = 0x0000FF;
  expected.At(2, 1) = expected.At(3, 1) = 0x00FF00;
  ExpectSamePixels(expected, *decoded);
}

TEST(PictureTest, JpegFlatBlocksComeBackClose) {
  // Flat 8 x 8 blocks, so that nothing but rounding separates the decoded colours.
  const Pixel colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080,
                           0xFFFFFF, 0x000000, 0x3C7FA0, 0xF0D020};
  Image image = MakeImage(32, 16, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) image.At(x, y) = colours[(y / 8) * 4 + x / 8];
  const std::string path = MakeTempFolder() + "/blocks.jpg";
  WriteJpeg(path, image, 100);
  const Image decoded = *LoadPicture(path);
  ASSERT_EQ(decoded.width, 32);
  ASSERT_EQ(decoded.height, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      const Pixel want = image.At(x, y), got = decoded.At(x, y);
      ASSERT_EQ(got & 0xFF000000u, 0u) << "at " << x << "," << y;
      for (int shift : {0, 8, 16}) {
        const int w = static_cast<int>((want >> shift) & 0xFF),
                  g = static_cast<int>((got >> shift) & 0xFF);
        ASSERT_LE(std::abs(w - g), 3) << "at " << x << "," << y << " channel shift " << shift;
      }
    }
  }
}

std::string JpegBytes(const Image& image) {
  const std::string path = MakeTempFolder() + "/picture.jpg";
  WriteJpeg(path, image, 90);
  return test::ReadFile(path);
}

// The same JPEG with other dimensions in its frame header: the header claims what the data lacks.
std::string WithJpegSize(std::string jpeg, unsigned width, unsigned height) {
  const std::size_t sof = jpeg.find("\xFF\xC0");
  if (sof == std::string::npos || sof + 9 > jpeg.size())
    throw std::runtime_error("no frame header");
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xFF);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

// A header whose fields are patched after the fact, little-endian at a byte offset.
std::string Patched(std::string bytes, std::size_t offset, std::uint32_t value, int size) {
  std::string field;
  for (int i = 0; i < size; ++i) field.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return bytes.replace(offset, field.size(), field);
}

TEST(PictureTest, SizeBounds) {
  // One-bit bitmaps keep a large pixel count cheap, so the bound is what refuses them, not
  // a short file.
  const auto blank = [](int w, int h) {
    std::string bytes =
        Patched(Patched(BmpBytes(MakeImage(1, 1, 0), 1, false), 18, w, 4), 22, h, 4);
    bytes.resize(58 + static_cast<std::size_t>((w + 31) / 32 * 4) * h,
                 '\0');  // after a one-colour palette
    return bytes;
  };
  EXPECT_TRUE(Decode(blank(kMaxPictureSide, 1)).has_value());
  EXPECT_TRUE(Decode(blank(1, kMaxPictureSide)).has_value());
  EXPECT_FALSE(Decode(blank(kMaxPictureSide + 1, 1)).has_value());
  EXPECT_FALSE(Decode(blank(1, kMaxPictureSide + 1)).has_value());
  EXPECT_FALSE(Decode(blank(4097, 4097)).has_value());

  EXPECT_TRUE(Decode(JpegBytes(MakeImage(kMaxPictureSide, 1, 0x808080))).has_value());
  EXPECT_FALSE(Decode(JpegBytes(MakeImage(kMaxPictureSide + 1, 1, 0x808080))).has_value());
}

TEST(PictureTest, UndecodableBytes) {
  const std::string bmp = BmpBytes(Gradient(4, 4), 24, false);
  const std::string jpeg = JpegBytes(Gradient(16, 16));
  std::mt19937 random(2004);
  std::string garbage(4096, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  garbage[0] = 'x';

  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"nothing", ""},
      {"garbage", garbage},
      {"BMP signature only", "BM"},
      {"JPEG signature only", "\xFF\xD8\xFF"},
      {"BMP signature then garbage", "BM" + garbage},
      {"JPEG signature then garbage", "\xFF\xD8\xFF" + garbage},
      {"BMP without its last byte", bmp.substr(0, bmp.size() - 1)},
      {"BMP header only", bmp.substr(0, 54)},
      {"BMP with zero width", Patched(bmp, 18, 0, 4)},
      {"BMP with zero height", Patched(bmp, 22, 0, 4)},
      {"BMP with negative width", Patched(bmp, 18, static_cast<std::uint32_t>(-4), 4)},
      {"BMP with the most negative height", Patched(bmp, 22, 0x80000000u, 4)},
      {"BMP with an unknown header size", Patched(bmp, 14, 30, 4)},
      {"BMP with an enormous header size", Patched(bmp, 14, 0xFFFFFFF0u, 4)},
      {"BMP with no planes", Patched(bmp, 26, 0, 2)},
      {"BMP with 7 bits a pixel", Patched(bmp, 28, 7, 2)},
      {"BMP with 24-bit run lengths", Patched(bmp, 30, 1, 4)},
      {"BMP with an embedded JPEG", Patched(bmp, 30, 4, 4)},
      {"BMP with pixel data past its end",
       Patched(bmp, 10, static_cast<std::uint32_t>(bmp.size()), 4)},
      {"BMP with pixel data inside its header", Patched(bmp, 10, 20, 4)},
      {"JPEG cut in half", jpeg.substr(0, jpeg.size() / 2)},
      {"JPEG without its end marker", jpeg.substr(0, jpeg.size() - 2)},
      {"JPEG of zero width", WithJpegSize(jpeg, 0, 16)},
      {"JPEG declaring more than its data", WithJpegSize(jpeg, 64, 64)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Decode(c.bytes).has_value());
    // A failure leaves nothing behind that breaks the next good picture.
    EXPECT_TRUE(Decode(jpeg).has_value());
    EXPECT_TRUE(Decode(bmp).has_value());
  }
  EXPECT_FALSE(DecodePicture(nullptr, 0).has_value());
}

// An attempt to allocate what a lying header declares must fail in the child, not succeed slowly.
// AddressSanitizer reserves terabytes of address space up front, so there the limit cannot apply.
void LimitAddressSpace() {
#if !defined(__SANITIZE_ADDRESS__)
  const rlimit limit{512ull << 20, 512ull << 20};
  setrlimit(RLIMIT_AS, &limit);
#endif
}

long PeakChildKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}
long PeakOwnKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(PictureTest, BadFilesEndTheProgramNamingTheFile) {
  const std::string folder = MakeTempFolder();
  const std::string jpeg = JpegBytes(Gradient(16, 16));
  const std::string bmp = BmpBytes(Gradient(4, 4), 24, false);
  std::mt19937 random(90);
  std::string garbage(2000, '\0');
  for (char& c : garbage) c = static_cast<char>(random());

  enum class Says { NotFound, CannotRead, Invalid };
  const struct {
    const char* name;
    Says says;
    std::function<void(const std::string&)> make;  // creates the file at the path
    const char* under = "";                        // the path's folder inside the test's own
  } cases[] = {
      {"missing", Says::NotFound, [](const std::string&) {}},
      {"a folder", Says::CannotRead, [](const std::string& p) { mkdir(p.c_str(), 0755); }},
      // Unreadable for root as well: a pipe that no one writes to, and a path through a file.
      {"a FIFO with no writer", Says::CannotRead,
       [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      {"a path through a file", Says::CannotRead,
       [&](const std::string&) { WriteFile(folder + "/not-a-folder", jpeg); }, "not-a-folder/"},
      {"empty", Says::Invalid, [](const std::string& p) { WriteFile(p, ""); }},
      {"garbage", Says::Invalid, [&](const std::string& p) { WriteFile(p, garbage); }},
      {"truncated JPEG", Says::Invalid,
       [&](const std::string& p) { WriteFile(p, jpeg.substr(0, jpeg.size() / 2)); }},
      {"corrupt BMP header", Says::Invalid,
       [&](const std::string& p) { WriteFile(p, Patched(bmp, 28, 0, 2)); }},
      // Sizes beyond the bounds, whether or not they would fit in memory, and one within them that
      // the file cannot hold.
      {"BMP declaring 30000 x 30000", Says::Invalid,
       [&](const std::string& p) {
         WriteFile(p, Patched(Patched(bmp, 18, 30000, 4), 22, 30000, 4));
       }},
      {"BMP declaring 4200 x 4200", Says::Invalid,
       [&](const std::string& p) {
         WriteFile(p, Patched(Patched(bmp, 18, 4200, 4), 22, 4200, 4));
       }},
      {"32-bit BMP declaring 4096 x 4096 without the pixels", Says::Invalid,
       [&](const std::string& p) {
         WriteFile(p, Patched(Patched(Patched(bmp, 18, 4096, 4), 22, 4096, 4), 28, 32, 2));
       }},
      {"JPEG declaring 30000 x 30000", Says::Invalid,
       [&](const std::string& p) { WriteFile(p, WithJpegSize(jpeg, 30000, 30000)); }},
      {"JPEG declaring 4200 x 4200", Says::Invalid,
       [&](const std::string& p) { WriteFile(p, WithJpegSize(jpeg, 4200, 4200)); }},
  };

  const long childPeakBefore = PeakChildKilobytes();
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.under + "case" + std::to_string(index++) + ".pic";
    c.make(path);
    std::string message;
    switch (c.says) {
      case Says::NotFound:
        message = "File not found: " + test::RegexQuoted(path);
        break;
      case Says::CannotRead:
        message = "Cannot read file: " + test::RegexQuoted(path) + " \\(.+\\)";
        break;
      case Says::Invalid:
        message = "Invalid picture: " + test::RegexQuoted(path);
        break;
    }
    EXPECT_EXIT(
        {
          LimitAddressSpace();
          alarm(10);  // a read that waits for ever ends the child by the signal
          (void)LoadPicture(path);
        },
        testing::ExitedWithCode(1), message);
  }
  // No child grew much beyond what it inherited: nothing was allocated for a lying header.
  const long budget = std::max(childPeakBefore, PeakOwnKilobytes()) + 16 * 1024;
  EXPECT_LE(PeakChildKilobytes(), budget);
}

}  // namespace
}  // namespace kv::platform
