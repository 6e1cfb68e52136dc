#include "platform/text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/page.h"

namespace kv::platform {
namespace {

using test::Page;
using test::Paged;

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  bool Empty() const { return right < left; }
};

// Where the image differs from a plain fill.
Box InkBox(const Image& image, Pixel background) {
  Box box{image.width, image.height, -1, -1};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.At(x, y) != background) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

// The game's temperature readout: 10 pt bold on a 900 x 776 picture box scaled to its units.
Page Readout(Pixel fill) {
  Page surface = Paged(MakeSurface(900, 776, ToPixel(fill)));
  surface.scaleX = 1.0749991;
  surface.scaleY = 1.0272719;
  surface.currentX = 100;
  surface.currentY = 530;
  surface.fontName = "Arial";
  surface.fontSize = 10;
  surface.fontWeight = 700;
  surface.foreColour = 0xFFFFFF;
  return surface;
}

constexpr const char* kReadout = "L\xC3\xA4mp\xC3\xB6 90";  // "Lämpö 90"

TEST(TextTest, ReadoutLandsAtItsScaledPosition) {
  Page surface = Readout(0x000000);
  Print(surface, surface, kReadout);
  const Box ink = InkBox(surface.image, 0x000000);
  ASSERT_FALSE(ink.Empty());
  // The text cell's corner is pixel (107.5, 544.45) rounded; the ink starts just inside it, the
  // capitals a few pixels below the cell's top, which leaves room for accents.
  EXPECT_GE(ink.left, 107);
  EXPECT_LE(ink.left, 110);
  EXPECT_GE(ink.top, 544);
  EXPECT_LE(ink.top, 549);
  // The cell is 61 x 16; the ink a little smaller.
  EXPECT_GE(ink.Width(), 52);
  EXPECT_LE(ink.Width(), 61);
  EXPECT_GE(ink.Height(), 11);
  EXPECT_LE(ink.Height(), 16);
  EXPECT_NEAR(surface.currentX, 100 + 61 / 1.0749991, 3 / 1.0749991);
  EXPECT_DOUBLE_EQ(surface.currentY, 530);
}

TEST(TextTest, BackgroundShowsThroughAroundTheGlyphs) {
  // The same text on black shows each pixel's coverage; on a busy background, uncovered pixels
  // must keep their colour and covered ones mix text and background by that coverage.
  Page onBlack = Readout(0x000000);
  Print(onBlack, onBlack, kReadout);

  Page onPattern = Readout(0x000000);
  for (int y = 0; y < onPattern.image.height; ++y)
    for (int x = 0; x < onPattern.image.width; ++x)
      onPattern.image.At(x, y) =
          static_cast<Pixel>(((x * 7) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | ((x + y) & 0xFF));
  const Image before = onPattern.image;
  onPattern.foreColour = 0x4080C0;  // blue C0, green 80, red 40
  Print(onPattern, onPattern, kReadout);

  int mixed = 0;
  for (int y = 0; y < before.height; ++y) {
    for (int x = 0; x < before.width; ++x) {
      const Pixel got = onPattern.image.At(x, y), was = before.At(x, y);
      const int coverage = static_cast<int>(onBlack.image.At(x, y) & 0xFF);  // white on black
      ASSERT_EQ(got & 0xFF000000u, 0u);
      if (coverage == 0) {
        ASSERT_EQ(got, was) << "at " << x << "," << y;
        continue;
      }
      if (coverage < 255) ++mixed;
      const Pixel text = 0xC08040;
      for (int shift : {0, 8, 16}) {
        const int t = static_cast<int>((text >> shift) & 0xFF),
                  b = static_cast<int>((was >> shift) & 0xFF);
        const double want = (t * coverage + b * (255 - coverage)) / 255.0;
        ASSERT_NEAR(static_cast<int>((got >> shift) & 0xFF), want, 1.0) << "at " << x << "," << y;
      }
    }
  }
  EXPECT_GT(mixed, 0);  // anti-aliased edges were there to test
}

TEST(TextTest, AccentedLettersAreTheirPlainLettersWithMarksAbove) {
  // The readouts' own letters: each accented one draws ink above the small letters' top, where
  // its plain letter has none, and takes the plain letter's room.
  Page letter = Readout(0x000000);
  Print(letter, letter, "a");
  const int smallTop = InkBox(letter.image, 0).top;
  const struct {
    const char *accented, *plain;
  } pairs[] = {{"\xC3\xA4", "a"}, {"\xC3\xB6", "o"}, {kReadout, "Lampo 90"}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.plain);
    Page accented = Readout(0x000000), plain = Readout(0x000000);
    Print(accented, accented, pair.accented);
    Print(plain, plain, pair.plain);
    int above = 0;
    for (int y = 0; y < smallTop; ++y)
      for (int x = 0; x < accented.image.width; ++x)
        above += accented.image.At(x, y) != plain.image.At(x, y);
    EXPECT_GT(above, 3) << "no mark above the letter";
    const Box withMark = InkBox(accented.image, 0), without = InkBox(plain.image, 0);
    EXPECT_NEAR(withMark.left, without.left, 1);
    EXPECT_NEAR(withMark.right, without.right, 1);
    EXPECT_DOUBLE_EQ(accented.currentX, plain.currentX);
  }
}

TEST(TextTest, TextColourChannels) {
  // The game's colours keep red in the low byte; pixels keep it in the third.
  const struct {
    Colour colour;
    Pixel full;
  } cases[] = {
      {0x0000FF, 0xFF0000}, {0x00FF00, 0x00FF00}, {0xFF0000, 0x0000FF}, {0x336699, 0x996633}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    Page surface = Readout(0x000000);
    surface.foreColour = c.colour;
    Print(surface, surface, kReadout);
    int full = 0;
    for (Pixel p : surface.image.pixels) {
      if (p == 0) continue;
      // Over black, every inked pixel is the text colour scaled by its coverage.
      for (int shift : {0, 8, 16}) ASSERT_LE((p >> shift) & 0xFF, (c.full >> shift) & 0xFF);
      if (p == c.full) ++full;
    }
    EXPECT_GT(full, 10);
  }
}

TEST(TextTest, InkGrowsWithFontSize) {
  const auto inkHeight = [](double points) {
    Page surface = Paged(MakeSurface(400, 200, 0x000000));
    surface.fontSize = points;
    surface.fontWeight = 400;
    surface.foreColour = 0xFFFFFF;
    surface.currentX = 10;
    surface.currentY = 10;
    Print(surface, surface, "Hd");
    return InkBox(surface.image, 0x000000).Height();
  };
  const int ten = inkHeight(10), twenty = inkHeight(20);
  ASSERT_GT(ten, 5);
  EXPECT_NEAR(static_cast<double>(twenty) / ten, 2.0, 0.25) << ten << " vs " << twenty;
  EXPECT_GT(inkHeight(10.5), ten - 1);  // fractional sizes work and are not smaller
}

TEST(TextTest, PrintingStaysInsideTheDrawingArea) {
  // A bordered box: the text may only reach the area inside the border.
  const struct {
    const char* name;
    double x, y;
    bool someInk;
  } cases[] = {
      {"past the right and bottom edges", 40, 12, true},
      {"before the left and top edges", -20, -8, true},
      {"wholly outside", 500, 500, false},
      {"far away", -1e12, 1e12, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page surface = Paged(MakeBorderedSurface(64, 32, 3, 0x000000));
    surface.fontSize = 12;
    surface.foreColour = 0xFFFFFF;
    surface.currentX = c.x;
    surface.currentY = c.y;
    Print(surface, surface, "WWWWWWWW");
    const Box ink = InkBox(surface.image, 0x000000);
    EXPECT_EQ(!ink.Empty(), c.someInk);
    if (!ink.Empty()) {
      EXPECT_GE(ink.left, 3);
      EXPECT_GE(ink.top, 3);
      EXPECT_LE(ink.right, 64 - 4);
      EXPECT_LE(ink.bottom, 32 - 4);
    }
  }
}

TEST(TextTest, NothingToPrint) {
  const struct {
    const char* name;
    const char* text;
    const char* family;
    double size;
  } cases[] = {
      {"empty text", "", "Arial", 10},
      {"zero size", "Hello", "Arial", 0},
      {"negative size", "Hello", "Arial", -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page surface = Paged(MakeSurface(100, 40, 0x000000));
    surface.fontName = c.family;
    surface.fontSize = c.size;
    surface.foreColour = 0xFFFFFF;
    Print(surface, surface, c.text);
    EXPECT_TRUE(InkBox(surface.image, 0x000000).Empty());
  }
  // No family at all is the game's default, not an error.
  Page surface = Paged(MakeSurface(100, 40, 0x000000));
  surface.fontName.clear();
  surface.foreColour = 0xFFFFFF;
  Print(surface, surface, "Hello");
  EXPECT_FALSE(InkBox(surface.image, 0x000000).Empty());
}

TEST(TextTest, FontsAreFoundByFamilyAndWeight) {
  // Ink of "Hello" in white on black, in a family and weight.
  auto ink = [](const char* family, int weight) {
    Page surface = Paged(MakeSurface(120, 40, 0x000000));
    surface.fontName = family;
    surface.fontSize = 12;
    surface.fontWeight = weight;
    surface.foreColour = 0xFFFFFF;
    EXPECT_TRUE(Print(surface, surface, "Hello")) << family;
    long sum = 0;
    for (Pixel p : surface.image.pixels) sum += p & 0xFF;
    return sum;
  };
  const long regular = ink("Arial", 400), bold = ink("Arial", 700);
  EXPECT_GT(regular, 0);
  EXPECT_GT(bold, regular * 11 / 10) << "bold is a heavier face than regular";
  EXPECT_GT(ink("No Such Family Kiuvola", 400), 0) << "an unknown family gets the system's choice";

  DrawState state;
  state.fontName = "Arial";
  state.fontSize = 12;
  const std::optional<Rect> wide = MeasureText(state, "Hello, sauna");
  const std::optional<Rect> narrow = MeasureText(state, "Hello");
  ASSERT_TRUE(wide && narrow);
  EXPECT_GT(wide->width, narrow->width);
  EXPECT_EQ(wide->height, narrow->height);
}

}  // namespace
}  // namespace kv::platform
