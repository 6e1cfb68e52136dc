// The pictures and sounds the game ships, read the way the game reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

int Red(platform::Pixel p) { return static_cast<int>((p >> 16) & 0xFF); }
int Green(platform::Pixel p) { return static_cast<int>((p >> 8) & 0xFF); }
int Blue(platform::Pixel p) { return static_cast<int>(p & 0xFF); }
int Luma(platform::Pixel p) { return (299 * Red(p) + 587 * Green(p) + 114 * Blue(p)) / 1000; }

// Pixels of clear blue water in a bucket picture.
int WaterPixels(const platform::Image& bucket) {
  int water = 0;
  for (const platform::Pixel p : bucket.pixels) water += Blue(p) > 150 && Blue(p) > Red(p) + 60;
  return water;
}

// Each bucket shows less water than the one before; the nearly empty one still a pool of it, so
// that it is told from the empty one at a glance.
TEST(AssetsTest, BucketLevelsAreToldApartByTheirWater) {
  const int full = WaterPixels(Load("taynna.bmp")), half = WaterPixels(Load("puolityhja.bmp"));
  const int low = WaterPixels(Load("melkeintyhja.bmp")), empty = WaterPixels(Load("tyhja.bmp"));
  EXPECT_GT(full, half);
  EXPECT_GT(half, low);
  EXPECT_GE(low, 200) << "the nearly empty bucket shows hardly any water";
  EXPECT_GE(low * 4, half) << "the nearly empty bucket shows hardly any water";
  EXPECT_EQ(empty, 0) << "the empty bucket shows water";
}

// The sauna pictures keep the floor plain and dark where the game draws its sprites and its white
// readouts, with or without steam: nothing of the room, the bather included, shows through there.
TEST(AssetsTest, SpritesAndReadoutsLandOnDarkFloor) {
  struct Place {
    const char* what;
    int x0, y0, x1, y1;
    int percent;    // of the pixels that must stay below
    int brightest;  // this luma
  };
  const Place places[] = {{"the gauge", 3, 485, 153, 596, 99, 100},
                          {"the bucket", 200, 500, 296, 596, 99, 100},
                          {"the whisk", 480, 480, 630, 596, 99, 100},
                          {"the readout Lämpö", 100, 536, 190, 560, 100, 80},
                          {"the readout Pisteet", 315, 536, 400, 560, 100, 80}};
  for (const char* file : {"sauna.jpg", "saunah.jpg"}) {
    const platform::Image picture = Load(file);
    for (const Place& p : places) {
      std::vector<int> lumas;
      for (int y = p.y0; y < p.y1; ++y)
        for (int x = p.x0; x < p.x1; ++x) lumas.push_back(Luma(picture.At(x, y)));
      std::sort(lumas.begin(), lumas.end());
      const std::size_t at = std::min(lumas.size() - 1, lumas.size() * p.percent / 100);
      EXPECT_LT(lumas[at], p.brightest) << file << ": " << p.what;
    }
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
