// The fuzzer's seeds, every input it ever tripped over, and the shipped pictures, through the
// real loader from files: each either loads or ends the program with the invalid-picture report
// naming the file, and always as decoding the same bytes in memory says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "support/fixtures.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().filename().string().front() != '.') {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The same bytes with the header claiming sides of the given size: at the allowed bound, or far
// past it, with the pixel data still that of a tiny picture.
std::string ClaimSides(std::string bytes, unsigned width, unsigned height) {
  auto put = [&](std::size_t at, unsigned value, int count, bool bigEndian) {
    for (int i = 0; i < count && at + i < bytes.size(); ++i) {
      const int shift = 8 * (bigEndian ? count - 1 - i : i);
      bytes[at + i] = static_cast<char>((value >> shift) & 0xFF);
    }
  };
  if (bytes.compare(0, 2, "BM") == 0) {
    const bool core = bytes.size() > 14 && bytes[14] == 12;
    put(18, width, core ? 2 : 4, false);
    put(core ? 20 : 22, height, core ? 2 : 4, false);
  } else {
    for (std::size_t at = 2; at + 9 < bytes.size(); ++at) {
      const auto marker = static_cast<unsigned char>(bytes[at + 1]);
      if (static_cast<unsigned char>(bytes[at]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
        put(at + 5, height, 2, true);
        put(at + 7, width, 2, true);
        break;
      }
    }
  }
  return bytes;
}

std::optional<Image> DecodeFile(const fs::path& file) {
  const std::string bytes = test::ReadFile(file.string());
  return DecodePicture(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// LoadPicture in a child process: it ends there either way, with status 0 and the size it
// loaded, or with the loader's own report.
void ExpectLoadAgreesWithDecode(const fs::path& file, const std::optional<Image>& decoded) {
  const std::string path = file.string();
  if (decoded) {
    const std::string size = std::to_string(decoded->width) + "x" + std::to_string(decoded->height);
    EXPECT_EXIT(
        {
          const Image image = *LoadPicture(path);
          std::fprintf(stderr, "loaded %dx%d%s\n", image.width, image.height,
                       image.pixels == decoded->pixels ? "" : " with other pixels");
          std::fflush(stderr);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "loaded " + size + "\n")
        << path;
  } else {
    EXPECT_EXIT(LoadPicture(path), ::testing::ExitedWithCode(1),
                "kiuvola2004: run-time error: Invalid picture: " + test::RegexQuoted(path) + "\n")
        << path;
  }
}

const fs::path kRobust = KIUVOLA_ROBUST_DIR;

// A seed named "...-refused" is a picture the loader is known to turn away (a CMYK JPEG: the
// decoder has no conversion from it); every other seed is a valid picture it must load.
TEST(PictureCorpusDeathTest, CraftedSeedsLoadOrAreKnownRefusals) {
  const std::vector<fs::path> seeds = FilesIn(kRobust / "seeds");
  ASSERT_FALSE(seeds.empty()) << "no seeds in " << kRobust / "seeds";
  for (const fs::path& seed : seeds) {
    SCOPED_TRACE(seed.string());
    const std::optional<Image> decoded = DecodeFile(seed);
    if (seed.stem().string().ends_with("-refused")) {
      EXPECT_FALSE(decoded.has_value());
      ExpectLoadAgreesWithDecode(seed, decoded);
      continue;
    }
    ASSERT_TRUE(decoded.has_value()) << "a valid picture turned away";
    // The bitmaps are 5 x 3, the JPEGs 11 x 7: odd sizes, so a lost row or column shows.
    const bool jpeg = seed.extension() == ".jpg";
    EXPECT_EQ(decoded->width, jpeg ? 11 : 5);
    EXPECT_EQ(decoded->height, jpeg ? 7 : 3);
    ExpectLoadAgreesWithDecode(seed, decoded);
  }
}

// Damage that a decoder trips over (runs and offsets past the end, sizes that overflow, headers
// cut short), and every input the fuzzer saves (tools/robust.sh): each loads or is refused.
TEST(PictureCorpusDeathTest, RegressionsLoadOrAreRefused) {
  const std::vector<fs::path> files = FilesIn(kRobust / "regressions");
  ASSERT_GE(files.size(), 13u) << "inputs missing from " << kRobust / "regressions";
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    ExpectLoadAgreesWithDecode(file, DecodeFile(file));
  }
}

TEST(PictureCorpusDeathTest, ShippedPicturesLoad) {
  const std::vector<fs::path> files = FilesIn(KIUVOLA_SHIPPED_PICS);
  ASSERT_FALSE(files.empty()) << "no shipped pictures in " << KIUVOLA_SHIPPED_PICS;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::optional<Image> decoded = DecodeFile(file);
    EXPECT_TRUE(decoded.has_value());
    ExpectLoadAgreesWithDecode(file, decoded);
  }
}

// Damage of each kind to each seed: a cut anywhere, a flipped byte in the header, a header that
// claims the largest sizes. Refused or decoded, never more.
TEST(PictureCorpusDeathTest, DamagedSeedsLoadOrAreRefused) {
  const fs::path folder = test::MakeTempFolder();
  for (const fs::path& seed : FilesIn(kRobust / "seeds")) {
    const std::string bytes = test::ReadFile(seed.string());
    std::vector<std::pair<std::string, std::string>> damaged = {
        {"half", bytes.substr(0, bytes.size() / 2)},
        {"one-byte-short", bytes.substr(0, bytes.size() - 1)},
        {"header-only", bytes.substr(0, std::min<std::size_t>(bytes.size(), 30))},
        {"at-the-bound", ClaimSides(bytes, 4096, 4096)},
        {"wide", ClaimSides(bytes, 8192, 2048)},
        {"too-wide", ClaimSides(bytes, 8193, 1)},
        {"huge", ClaimSides(bytes, 65535, 65535)},
    };
    for (std::size_t at : {2u, 10u, 14u, 18u, 22u, 28u}) {
      std::string flipped = bytes;
      if (at < flipped.size()) flipped[at] = static_cast<char>(flipped[at] ^ 0x80);
      damaged.emplace_back("flipped-" + std::to_string(at), flipped);
    }
    for (auto& [name, data] : damaged) {
      const fs::path file =
          folder / (seed.stem().string() + "-" + name + seed.extension().string());
      test::WriteFile(file.string(), data);
      SCOPED_TRACE(file.string());
      ExpectLoadAgreesWithDecode(file, DecodeFile(file));
    }
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace kv::platform
