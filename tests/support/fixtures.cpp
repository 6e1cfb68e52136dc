/*
 * Gives the tests their files on disk and a headless environment. WriteBmp and WriteJpeg encode an
 * in-memory image and hand the bytes to WriteFile, while Put16 and Put32 append little-endian
 * fields to a string being built. Writing and temp folder failures throw, so a test stops at its
 * setup.
 */
#include "support/fixtures.h"

#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace kv::test {

namespace {
// Every test binary runs headless on SDL's dummy drivers, never a real display or sound card,
// unless a test asks for another driver itself.
const bool headless = [] {
  // The final 0 keeps a value already set in the environment; this runs during static
  // initialisation, before main.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();
}  // namespace

// Puts a backslash before each special character: "a.b" becomes "a\.b" and matches only itself.
std::string RegexQuoted(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// mkdtemp replaces the X's in place, hence the writable, null-terminated copy. Removing the folder
// is left to the caller.
std::string MakeTempFolder() {
  std::string pattern = "/tmp/kiuvola-test-XXXXXX";
  if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
    pattern = std::string(tmp) + "/kiuvola-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  return buffer.data();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as an empty string, with no exception.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Put16(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void WriteBmp(const std::string& path, const platform::Image& image) {
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15, so (15 + 3) & ~3 gives 16.
  const unsigned rowBytes = (static_cast<unsigned>(image.width) * 3 + 3) & ~3u;
  const unsigned dataBytes = rowBytes * static_cast<unsigned>(image.height);
  std::string out;
  out += "BM";
  Put32(out, 54 + dataBytes);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<unsigned>(image.width));
  Put32(out, static_cast<unsigned>(image.height));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, dataBytes);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  // A positive height in the header means the bottom row is stored first.
  for (int y = image.height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < image.width; ++x) {
      const platform::Pixel p = image.At(x, y);
      // Blue, green, red: the lowest byte of the 0x00RRGGBB pixel comes first.
      row.push_back(static_cast<char>(p & 0xFF));
      row.push_back(static_cast<char>((p >> 8) & 0xFF));
      row.push_back(static_cast<char>((p >> 16) & 0xFF));
    }
    row.resize(rowBytes, '\0');
    out += row;
  }
  WriteFile(path, out);
}

void WriteJpeg(const std::string& path, const platform::Image& image, int quality) {
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // With jpeg null, the library allocates the output itself, so it has to be released with tjFree.
  // BGRX matches how a 0x00RRGGBB pixel lies in little-endian memory.
  const int rc =
      tjCompress2(handle, reinterpret_cast<const unsigned char*>(image.pixels.data()), image.width,
                  image.width * 4, image.height, TJPF_BGRX, &jpeg, &size, TJSAMP_444, quality, 0);
  if (rc != 0) {
    tjDestroy(handle);
    throw std::runtime_error("cannot compress " + path);
  }
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(jpeg), size));
  tjFree(jpeg);
  tjDestroy(handle);
}

}  // namespace kv::test
