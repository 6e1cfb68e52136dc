// The pictures and sounds the game ships, read the way the game reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/picture.h"
#include "support/fixtures.h"

namespace kv::test {
namespace {

const std::string kAssets = KIUVOLA_ASSETS_DIR;

platform::Image Load(const std::string& name) {
  return *platform::LoadPicture(kAssets + "/pics/" + name);
}

TEST(AssetsTest, PicturesHaveTheirSizes) {
  struct Case {
    const char* file;
    int width, height;
  };
  for (const Case c :
       {Case{"mittarik.bmp", 150, 150}, Case{"mittarim.bmp", 150, 150}, Case{"taynna.bmp", 96, 96},
        Case{"puolityhja.bmp", 96, 96}, Case{"melkeintyhja.bmp", 96, 96}, Case{"tyhja.bmp", 96, 96},
        Case{"sankom.bmp", 96, 96}, Case{"vihta.bmp", 150, 150}, Case{"vihtam.bmp", 150, 150},
        Case{"sauna.jpg", 800, 600}, Case{"saunah.jpg", 800, 600},
        Case{"pulahdus.jpg", 800, 600}}) {
    const platform::Image image = Load(c.file);
    EXPECT_EQ(image.width, c.width) << c.file;
    EXPECT_EQ(image.height, c.height) << c.file;
  }
}

// dest = (dest AND mask) XOR picture shows the sprite cleanly only if the mask is black and white
// and the picture is black wherever the mask lets the background through.
TEST(AssetsTest, SpritesCompositeCleanly) {
  struct Case {
    const char* picture;
    const char* mask;
  };
  for (const Case c : {Case{"mittarik.bmp", "mittarim.bmp"}, Case{"taynna.bmp", "sankom.bmp"},
                       Case{"puolityhja.bmp", "sankom.bmp"}, Case{"melkeintyhja.bmp", "sankom.bmp"},
                       Case{"tyhja.bmp", "sankom.bmp"}, Case{"vihta.bmp", "vihtam.bmp"}}) {
    const platform::Image picture = Load(c.picture), mask = Load(c.mask);
    ASSERT_EQ(picture.pixels.size(), mask.pixels.size()) << c.picture;
    int greys = 0, leaks = 0, solid = 0;
    for (std::size_t i = 0; i < mask.pixels.size(); ++i) {
      const platform::Pixel m = mask.pixels[i];
      greys += m != 0 && m != 0xFFFFFF;
      leaks += m == 0xFFFFFF && picture.pixels[i] != 0;
      solid += m == 0;
    }
    EXPECT_EQ(greys, 0) << c.mask << " is not pure black and white";
    EXPECT_EQ(leaks, 0) << c.picture << " is not black where " << c.mask << " is white";
    EXPECT_GT(solid, static_cast<int>(mask.pixels.size()) / 4) << c.mask << " hides the sprite";
  }
}

std::uint32_t Le32(const std::string& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
std::uint16_t Le16(const std::string& b, std::size_t at) {
  std::uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

TEST(AssetsTest, SoundsAreShortPcmWaves) {
  for (const char* name :
       {"loppu_vesi.WAV", "tannehan_jaatuu.WAV", "uimaan.WAV", "liian_kuuma.WAV"}) {
    const std::string bytes = ReadFile(kAssets + "/sounds/" + name);
    ASSERT_GT(bytes.size(), 44u) << name;
    ASSERT_EQ(bytes.substr(0, 4), "RIFF") << name;
    ASSERT_EQ(bytes.substr(8, 4), "WAVE") << name;
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0, dataBytes = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
      const std::string id = bytes.substr(at, 4);
      const std::uint32_t size = Le32(bytes, at + 4);
      if (id == "fmt ") {
        format = Le16(bytes, at + 8);
        channels = Le16(bytes, at + 10);
        rate = Le32(bytes, at + 12);
        bits = Le16(bytes, at + 22);
      } else if (id == "data") {
        dataBytes = size;
        EXPECT_LE(at + 8 + size, bytes.size()) << name << " is cut short";
      }
      at += 8 + size + (size & 1);
    }
    EXPECT_EQ(format, 1) << name << " is not PCM";
    EXPECT_EQ(bits, 16) << name;
    ASSERT_GT(rate * channels, 0u) << name;
    const double seconds = dataBytes / (2.0 * channels * rate);
    EXPECT_GT(seconds, 0.3) << name;
    EXPECT_LT(seconds, 2.0) << name;
  }
}

}  // namespace
}  // namespace kv::test
