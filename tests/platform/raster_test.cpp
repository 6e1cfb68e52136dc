/*
 * Draws into small in-memory surfaces and compares the resulting pixels with literal values,
 * hand-worked rectangles or plain geometry. Block transfer tests copy from a source whose pixels
 * identify their own position into a destination filled with a marker, so that both wrong copies
 * and stray writes show. Line tests gather the inked pixels into a set of coordinates and compare
 * it with a box, or measure it against the ideal segment. Clear, picture and rectangle union tests
 * follow the same build, act and compare order. Surfaces are made inside the tests, so no drawing
 * state passes from one test to another.
 */
#include "platform/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "support/page.h"

namespace kv::platform {
namespace {

using test::Page;
using test::Paged;

// Every pixel distinct and non-zero, so a misplaced or missing copy shows.
Surface PatternSurface(int width, int height) {
  Surface s = MakeSurface(width, height, 0);
  // The row goes in the third byte and the column in both low bytes: pixel (2,1) is 0x00020000 +
  // 0x0303 = 0x00020303. Values stay distinct, with the top byte clear, while neither side exceeds
  // 255.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) s.image.At(x, y) = 0x00010000u * (y + 1) + 0x0101u * (x + 1);
  return s;
}

// The two low bytes differ, while PatternSurface gives them equal values at the sizes used here,
// so a copied pattern pixel cannot be mistaken for this marker.
constexpr Pixel kUntouched = 0x00ABCDEFu;

// Width and height are those of the whole image, border included, so the drawing area is smaller
// by the border on each side: 6 x 6 with border 1 leaves 4 x 4.
Surface FilledSurface(int width, int height, int border, Pixel fill) {
  Surface s = MakeBorderedSurface(width, height, border, 0);
  // Writes to the image directly because the border must hold the fill too; Clear would paint the
  // drawing area only.
  std::fill(s.image.pixels.begin(), s.image.pixels.end(), fill);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Colours

TEST(RasterTest, ToPixelSwapsRedAndBlue) {
  // The outer bytes 0x11 and 0x33 change places and the middle 0x22 stays.
  EXPECT_EQ(ToPixel(0x00112233u), 0x00332211u);
  EXPECT_EQ(ToPixel(0x000000FFu), 0x00FF0000u);  // the game's red is the pixel's red
  EXPECT_EQ(ToPixel(0x0000FF00u), 0x0000FF00u);
  EXPECT_EQ(ToPixel(0x00FF0000u), 0x000000FFu);
  // The swap is its own inverse, so the same function converts in both directions.
  EXPECT_EQ(ToPixel(ToPixel(0x00C0FFEEu)), 0x00C0FFEEu);
}

// ---------------------------------------------------------------------------------------------
// Block transfers: the raster operations

struct OpCase {
  Pixel dest;
  Pixel src;
  // Expected results are literals rather than computed in the test, so a mistake in an operator
  // cannot hide by appearing on both sides of the comparison.
  Pixel copy;
  Pixel andResult;
  Pixel xorResult;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
// parameter in failure messages.
void PrintTo(const OpCase& c, std::ostream* os) {
  *os << std::hex << "dest 0x" << c.dest << " src 0x" << c.src;
}

class RasterOpTest : public testing::TestWithParam<OpCase> {};

TEST_P(RasterOpTest, CombinesEveryChannelBitByBit) {
  const OpCase& c = GetParam();
  struct {
    RasterOp op;
    Pixel expected;
  } const ops[] = {{RasterOp::SrcCopy, c.copy},
                   {RasterOp::SrcAnd, c.andResult},
                   {RasterOp::SrcInvert, c.xorResult}};
  for (const auto& [op, expected] : ops) {
    // Both surfaces are built anew for each operation, since the previous transfer has already
    // overwritten its destination.
    Surface dest = FilledSurface(3, 2, 0, c.dest);
    Surface src = FilledSurface(3, 2, 0, c.src);
    EXPECT_TRUE(BitBlt(dest, 0, 0, 3, 2, src, 0, 0, op));
    for (Pixel p : dest.image.pixels)
      EXPECT_EQ(p, expected) << std::hex << "op 0x" << static_cast<std::uint32_t>(op) << " dest 0x"
                             << c.dest << " src 0x" << c.src;
  }
}

// In the first pair the and gives F0&0F=00, CC&55=44, 33&AA=22 and the xor FF, 99, 99. The second
// pair swaps the operands: only the copy may change. A white destination shows that and keeps the
// source as it is, and a black source that and clears while xor leaves the destination alone.
INSTANTIATE_TEST_SUITE_P(
    PixelPairs, RasterOpTest,
    testing::Values(
        //      dest         src          copy         and          xor
        OpCase{0x00F0CC33u, 0x000F55AAu, 0x000F55AAu, 0x00004422u, 0x00FF9999u},
        OpCase{0x000F55AAu, 0x00F0CC33u, 0x00F0CC33u, 0x00004422u, 0x00FF9999u},
        OpCase{0x00FFFFFFu, 0x00000000u, 0x00000000u, 0x00000000u, 0x00FFFFFFu},
        OpCase{0x00000000u, 0x00FFFFFFu, 0x00FFFFFFu, 0x00000000u, 0x00FFFFFFu},
        OpCase{0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu, 0x00000000u},
        OpCase{0x00FF0000u, 0x0000FF00u, 0x0000FF00u, 0x00000000u, 0x00FFFF00u},
        OpCase{0x00FFFFFFu, 0x00123456u, 0x00123456u, 0x00123456u, 0x00EDCBA9u},
        OpCase{0x00808080u, 0x00010101u, 0x00010101u, 0x00000000u, 0x00818181u}));

TEST(RasterTest, SrcInvertTwiceRestoresTheDestination) {
  Surface dest = PatternSurface(5, 4);
  const Image before = dest.image;
  Surface src = FilledSurface(5, 4, 0, 0x00F0CC33u);
  BitBlt(dest, 0, 0, 5, 4, src, 0, 0, RasterOp::SrcInvert);
  // Without this check a transfer that did nothing would pass the final comparison as well.
  EXPECT_NE(dest.image.pixels, before.pixels);
  BitBlt(dest, 0, 0, 5, 4, src, 0, 0, RasterOp::SrcInvert);
  EXPECT_EQ(dest.image.pixels, before.pixels);
}

// ---------------------------------------------------------------------------------------------
// Block transfers: where the pixels go

struct BlitCase {
  // Also becomes the test's name suffix through the lambda at the instantiation, so it has to be
  // unique and made of characters GoogleTest accepts in names.
  const char* name;
  int border;  // of the destination
  // The position is relative to dest's drawing area: 0,0 is the first pixel inside the border, and
  // negative values start the block left of or above it.
  int x, y, w, h;
  int srcX, srcY;
  // Worked out by hand: the part of dest's drawing area that takes the copy, and the source
  // pixel that lands at its top-left corner.
  Rect copied;
  int fromX, fromY;
};

void PrintTo(const BlitCase& c, std::ostream* os) { *os << c.name; }

class BlitPlacementTest : public testing::TestWithParam<BlitCase> {};

TEST_P(BlitPlacementTest, CopiesOnlyWhatLiesInsideBothDrawingAreas) {
  // The walk below covers the whole image and not just the drawing area, so a write onto the
  // border fails the test too.
  const BlitCase& c = GetParam();
  // Destination drawing area 8 x 6 whatever the border; source 6 x 5, every pixel its own.
  Surface dest = FilledSurface(8 + 2 * c.border, 6 + 2 * c.border, c.border, kUntouched);
  const Surface src = PatternSurface(6, 5);

  const bool any = BitBlt(dest, c.x, c.y, c.w, c.h, src, c.srcX, c.srcY, RasterOp::SrcCopy);

  // The return value tells whether any pixel was transferred, so it must be false exactly when the
  // hand-worked rectangle is empty.
  EXPECT_EQ(any, !c.copied.Empty());
  for (int iy = 0; iy < dest.image.height; ++iy) {
    for (int ix = 0; ix < dest.image.width; ++ix) {
      // Border pixels get coordinates below 0 or past the area's last column or row, which puts
      // them outside the expected rectangle.
      const int ax = ix - c.border, ay = iy - c.border;  // in dest's drawing area
      // Intersecting with a one-pixel rectangle serves as a point-in-rectangle test; with an empty
      // expected rectangle no pixel counts as inside.
      const bool inside = !Intersect(c.copied, Rect{ax, ay, 1, 1}).Empty();
      // The offset within the copied part is added to the source corner. In LeftCut, area pixel
      // (1,2) takes source (2+1-0, 0+2-1) = (3,1).
      const Pixel want =
          inside ? src.image.At(c.fromX + ax - c.copied.x, c.fromY + ay - c.copied.y) : kUntouched;
      ASSERT_EQ(dest.image.At(ix, iy), want) << "at " << ax << "," << ay << " of the area";
    }
  }
}

// Clipping on the left or top must advance the source by the same amount. WiderThanDest starts at
// -3 and has 6 source columns for -3 to 2, so columns 0 to 2 show source columns 3 to 5.
// NegativeSourceOffset works the other way round: source -1 does not exist, so the copy starts one
// pixel later, at (3,3), with source (0,0).
INSTANTIATE_TEST_SUITE_P(
    Cases, BlitPlacementTest,
    testing::Values(
        //        name        border  x   y   w  h  sx  sy  copied        from
        BlitCase{"Inside", 0, 2, 1, 4, 3, 0, 0, {2, 1, 4, 3}, 0, 0},
        BlitCase{"LeftCut", 0, -2, 1, 4, 3, 0, 0, {0, 1, 2, 3}, 2, 0},
        BlitCase{"TopCut", 0, 2, -2, 4, 3, 0, 0, {2, 0, 4, 1}, 0, 2},
        BlitCase{"RightCut", 0, 6, 1, 4, 3, 0, 0, {6, 1, 2, 3}, 0, 0},
        BlitCase{"BottomCut", 0, 2, 4, 4, 3, 0, 0, {2, 4, 4, 2}, 0, 0},
        BlitCase{"TopLeftCorner", 0, -1, -1, 4, 3, 0, 0, {0, 0, 3, 2}, 1, 1},
        BlitCase{"BottomRightCorner", 0, 5, 4, 4, 3, 0, 0, {5, 4, 3, 2}, 0, 0},
        BlitCase{"WiderThanDest", 0, -3, 0, 14, 2, 0, 0, {0, 0, 3, 2}, 3, 0},  // 6 source columns
        BlitCase{"OffLeft", 0, -4, 1, 4, 3, 0, 0, {}, 0, 0},
        BlitCase{"OffRight", 0, 8, 1, 4, 3, 0, 0, {}, 0, 0},
        BlitCase{"OffTop", 0, 2, -3, 4, 3, 0, 0, {}, 0, 0},
        BlitCase{"OffBottom", 0, 2, 6, 4, 3, 0, 0, {}, 0, 0},
        BlitCase{"EmptyBlock", 0, 2, 1, 0, 3, 0, 0, {}, 0, 0},
        // With a border the area starts inside the image and the border is never drawn on.
        BlitCase{"BorderInside", 2, 0, 0, 3, 2, 0, 0, {0, 0, 3, 2}, 0, 0},
        BlitCase{"BorderLeftCut", 2, -2, 1, 4, 3, 0, 0, {0, 1, 2, 3}, 2, 0},
        BlitCase{"BorderTopCut", 2, 1, -1, 4, 3, 0, 0, {1, 0, 4, 2}, 0, 1},
        BlitCase{"BorderRightCut", 2, 7, 0, 4, 3, 0, 0, {7, 0, 1, 3}, 0, 0},
        BlitCase{"BorderBottomCut", 2, 0, 5, 4, 3, 0, 0, {0, 5, 4, 1}, 0, 0},
        BlitCase{"BorderAllSides", 2, -1, -1, 10, 8, 0, 0, {0, 0, 5, 4}, 1, 1},  // source 6 x 5
        // Source offsets, and blocks larger than the source.
        BlitCase{"SourceOffset", 0, 1, 1, 3, 2, 2, 1, {1, 1, 3, 2}, 2, 1},
        BlitCase{"LargerThanSource", 0, 0, 0, 8, 6, 0, 0, {0, 0, 6, 5}, 0, 0},
        BlitCase{"OffsetPastSourceEdge", 0, 0, 0, 4, 4, 4, 3, {0, 0, 2, 2}, 4, 3},
        BlitCase{"NegativeSourceOffset", 0, 2, 2, 3, 3, -1, -1, {3, 3, 2, 2}, 0, 0},
        BlitCase{"SourceOffsetOutside", 0, 0, 0, 4, 3, 6, 0, {}, 0, 0}),
    [](const testing::TestParamInfo<BlitCase>& info) { return info.param.name; });

// One placement with a bordered destination and a source offset, pixel by pixel.
TEST(RasterTest, BitBltPlacesSourceOffsetBlockAtDestinationPoint) {
  Surface dest = FilledSurface(6, 6, 1, kUntouched);  // area (1,1) 4 x 4
  const Surface src = PatternSurface(5, 5);
  ASSERT_TRUE(BitBlt(dest, 1, 2, 2, 1, src, 3, 4, RasterOp::SrcCopy));
  // Area (1,2) is image (2,3); source (3,4) and (4,4).
  EXPECT_EQ(dest.image.At(2, 3), src.image.At(3, 4));
  EXPECT_EQ(dest.image.At(3, 3), src.image.At(4, 4));
  // The four pixels left, right, above and below the two-pixel block must keep the marker, which
  // pins down its size as well as its place.
  EXPECT_EQ(dest.image.At(1, 3), kUntouched);
  EXPECT_EQ(dest.image.At(4, 3), kUntouched);
  EXPECT_EQ(dest.image.At(2, 2), kUntouched);
  EXPECT_EQ(dest.image.At(2, 4), kUntouched);
}

TEST(RasterTest, BitBltLargerThanSourceLeavesTheRestOfDestUntouched) {
  Surface dest = FilledSurface(10, 10, 0, kUntouched);
  const Surface src = PatternSurface(3, 2);
  // The 9 x 9 block runs past both images; the 3 x 2 source limits it to columns 4 to 6 and rows 5
  // and 6. SrcAnd makes the limit visible: reading absent source pixels as 0 would turn the rest
  // of the block black.
  EXPECT_TRUE(BitBlt(dest, 4, 5, 9, 9, src, 0, 0, RasterOp::SrcAnd));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inSource = x >= 4 && x < 7 && y >= 5 && y < 7;
      const Pixel want = inSource ? (kUntouched & src.image.At(x - 4, y - 5)) : kUntouched;
      EXPECT_EQ(dest.image.At(x, y), want) << x << "," << y;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Clear and pictures

TEST(RasterTest, ClearPaintsBaseColourWithPictureAtTheCorner) {
  Surface s = MakeBorderedSurface(9, 7, 1, 0x00112233u);  // area (1,1) 7 x 5
  // The whole image gets the marker, so the drawing area must be seen to change and the border to
  // stay.
  std::fill(s.image.pixels.begin(), s.image.pixels.end(), kUntouched);
  Image picture = PatternSurface(3, 2).image;
  // The original is moved into the surface below, so a copy is kept to compare with.
  const Image copyOfPicture = picture;
  SetPicture(s, std::make_shared<const Image>(std::move(picture)));
  EXPECT_EQ(s.image.width, 9) << "a plain surface keeps its size";

  Clear(s);

  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 9; ++x) {
      Pixel want;
      // Columns 0 and 8 and rows 0 and 6 form the one-pixel border. Subtracting 1 in the next test
      // turns image coordinates into area coordinates, where the picture covers 3 x 2 from the
      // corner.
      if (x == 0 || y == 0 || x == 8 || y == 6)
        want = kUntouched;  // the border is not the drawing area
      else if (x - 1 < 3 && y - 1 < 2)
        want = copyOfPicture.At(x - 1, y - 1);
      else
        want = 0x00332211u;  // the base colour as a pixel
      EXPECT_EQ(s.image.At(x, y), want) << x << "," << y;
    }
  }
}

// A picture of 6 x 5 on a 4 x 3 area keeps its top-left part at its own scale, and the surface is
// not resized.
TEST(RasterTest, ClearCropsAPictureLargerThanTheArea) {
  Surface s = MakeSurface(4, 3, 0x000000FFu);
  const Image big = PatternSurface(6, 5).image;
  SetPicture(s, std::make_shared<const Image>(big));
  Clear(s);
  // The size is asserted first so that the loop's coordinates are known to lie inside the image.
  ASSERT_EQ(s.image.width, 4);
  ASSERT_EQ(s.image.height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(s.image.At(x, y), big.At(x, y)) << x << "," << y;
}

TEST(RasterTest, ClearWithoutPictureIsAllBaseColour) {
  Surface s = MakeSurface(5, 4, 0x00C0C0C0u);
  // A stray pixel that Clear has to paint over.
  s.image.At(2, 2) = 0x00010203u;
  // Changed after construction: Clear must use the colour in force when it is called, here red,
  // which as a pixel is 0x00FF0000.
  s.backColour = 0x000000FFu;
  Clear(s);
  for (Pixel p : s.image.pixels) EXPECT_EQ(p, 0x00FF0000u);
}

TEST(RasterTest, SetPictureResizesAHolderThatGrows) {
  Surface holder = MakeSurface(2, 2, 0);
  // This flag alone separates the resizing case from the plain surfaces above, which keep their
  // size and crop.
  holder.growsToPicture = true;
  const Image picture = PatternSurface(7, 3).image;
  SetPicture(holder, std::make_shared<const Image>(picture));

  EXPECT_EQ(holder.image.width, 7);
  EXPECT_EQ(holder.image.height, 3);
  EXPECT_EQ(holder.area.x, 0);
  EXPECT_EQ(holder.area.y, 0);
  EXPECT_EQ(holder.area.width, 7);
  EXPECT_EQ(holder.area.height, 3);
  // No Clear has been called, so setting the picture must also have painted it into the image.
  EXPECT_EQ(holder.image.pixels, picture.pixels);
  EXPECT_EQ(holder.picture->pixels, picture.pixels);

  // And the whole picture can be taken out of it again.
  Surface dest = FilledSurface(7, 3, 0, 0);
  EXPECT_TRUE(BitBlt(dest, 0, 0, 7, 3, holder, 0, 0, RasterOp::SrcCopy));
  EXPECT_EQ(dest.image.pixels, picture.pixels);

  // A smaller picture shrinks it again.
  SetPicture(holder, std::make_shared<const Image>(MakeImage(2, 1, 0x00FFFFFFu)));
  EXPECT_EQ(holder.image.width, 2);
  EXPECT_EQ(holder.image.height, 1);
  EXPECT_EQ(holder.area.width, 2);
  EXPECT_EQ(holder.area.height, 1);
}

// ---------------------------------------------------------------------------------------------
// Lines

std::set<std::pair<int, int>> SetPixels(const Image& image, Pixel ink) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.At(x, y) == ink) out.insert({x, y});
  return out;
}

// DrawLinePixels takes this pixel value as it stands, while DrawLine takes a game-order colour;
// tests going through DrawLine pass 0x000000FF to get the same ink.
constexpr Pixel kInk = 0x00FF0000u;

struct ThinLine {
  // Whole-pixel ends, both of them drawn; equal ends make a single dot.
  int x1, y1, x2, y2;
};

void PrintTo(const ThinLine& l, std::ostream* os) {
  *os << "(" << l.x1 << "," << l.y1 << ")-(" << l.x2 << "," << l.y2 << ")";
}

class ThinLineTest : public testing::TestWithParam<ThinLine> {};

// One pixel per step along the major axis, each next to the last, end to end, never more than
// half a pixel off the true line.
TEST_P(ThinLineTest, IsAConnectedOnePixelLineFromEndToEnd) {
  const ThinLine& l = GetParam();
  Image image = MakeImage(40, 30, 0);
  DrawLinePixels(image, image.Bounds(), l.x1, l.y1, l.x2, l.y2, 1, kInk);
  const auto pixels = SetPixels(image, kInk);

  EXPECT_TRUE(pixels.count({l.x1, l.y1})) << "start";
  EXPECT_TRUE(pixels.count({l.x2, l.y2})) << "end";
  const int dx = l.x2 - l.x1, dy = l.y2 - l.y1;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  // The longer side decides the count: from (2,3) to (30,12) there are 28 steps across and 9 down,
  // hence 29 pixels.
  ASSERT_EQ(static_cast<int>(pixels.size()), steps + 1);

  const bool xMajor = std::abs(dx) >= std::abs(dy);
  // -1000 means no pixel recorded at that step yet; real coordinates in the image are never
  // negative.
  std::vector<int> minorAt(steps + 1, -1000);
  for (auto [x, y] : pixels) {
    const int major = xMajor ? x : y, minor = xMajor ? y : x;
    // The direction makes the index count from the line's start even when it runs backwards: from
    // x 30 to x 2, the pixel at 29 gives (29-30)*-1 = 1.
    const int from = xMajor ? l.x1 : l.y1, dir = (xMajor ? dx : dy) >= 0 ? 1 : -1;
    const int i = (major - from) * dir;
    ASSERT_GE(i, 0);
    ASSERT_LE(i, steps);
    // Together with the count of steps + 1 and the range checks, the absence of doubles proves
    // that every step has its pixel, so the last loop reads no -1000.
    ASSERT_EQ(minorAt[i], -1000) << "two pixels at one step";
    minorAt[i] = minor;
    // A dot has no steps, and the ideal position would divide by zero.
    if (steps > 0) {
      const double ideal = xMajor ? l.y1 + dy * static_cast<double>(i) / steps
                                  : l.x1 + dx * static_cast<double>(i) / steps;
      // The slack admits either choice when the true line passes exactly halfway between two
      // pixels.
      EXPECT_LE(std::abs(minor - ideal), 0.5 + 1e-9) << x << "," << y;
    }
  }
  for (int i = 1; i <= steps; ++i) EXPECT_LE(std::abs(minorAt[i] - minorAt[i - 1]), 1);
}

// Shallow and steep lines run both ways, joined by both diagonals, a horizontal, a vertical, a dot
// and a line between opposite corners of the 40 x 30 image.
INSTANTIATE_TEST_SUITE_P(Directions, ThinLineTest,
                         testing::Values(ThinLine{2, 3, 30, 12}, ThinLine{30, 12, 2, 3},
                                         ThinLine{5, 2, 11, 27}, ThinLine{11, 27, 5, 2},
                                         ThinLine{3, 20, 20, 3}, ThinLine{4, 4, 24, 24},
                                         ThinLine{1, 7, 38, 7}, ThinLine{9, 1, 9, 28},
                                         ThinLine{6, 6, 6, 6}, ThinLine{0, 0, 39, 29}));

TEST(RasterTest, LinePixelsSnapToTheNearestPixel) {
  Image image = MakeImage(20, 20, 0);
  // Ends round to the nearest pixel: 2.6 becomes column 3, 3.4 becomes row 3 and 8.49 becomes row
  // 8, giving six pixels.
  DrawLinePixels(image, image.Bounds(), 2.6, 3.4, 2.6, 8.49, 1, kInk);
  const auto pixels = SetPixels(image, kInk);
  std::set<std::pair<int, int>> want;
  for (int y = 3; y <= 8; ++y) want.insert({3, y});
  EXPECT_EQ(pixels, want);
}

TEST(RasterTest, LineOutsideTheImageIsClippedNotWrapped) {
  Image image = MakeImage(10, 10, 0);
  DrawLinePixels(image, image.Bounds(), -5, 4, 14, 4, 1, kInk);
  DrawLinePixels(image, image.Bounds(), 7, -3, 7, 20, 3, kInk);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      // Row 4 is crossed from edge to edge, and the three-wide pen at x 7 fills columns 6 to 8.
      // Ink anywhere else would be an overrun that came back in at another place.
      const bool want = y == 4 || (x >= 6 && x <= 8);
      EXPECT_EQ(image.At(x, y) == kInk, want) << x << "," << y;
    }
}

// Both corners are included: Box(4, 9, 16, 11) holds 13 x 3 pixels.
std::set<std::pair<int, int>> Box(int x1, int y1, int x2, int y2) {
  std::set<std::pair<int, int>> out;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) out.insert({x, y});
  return out;
}

// A pen three pixels wide is a disc of radius 1.5 swept along the line. On whole pixels that disc
// is the full 3 x 3 block (the diagonal neighbours lie at 1.41), so the line is exactly 3 pixels
// thick and reaches one pixel past each end, corners included, and no further.
TEST(RasterTest, WidthThreeHorizontalLineIsThreeThickAndEndsOnePixelPast) {
  Image image = MakeImage(30, 20, 0);
  DrawLinePixels(image, image.Bounds(), 5, 10, 15, 10, 3, kInk);
  EXPECT_EQ(SetPixels(image, kInk), Box(4, 9, 16, 11));
  EXPECT_EQ(image.At(3, 10), 0u) << "two past the start";
  EXPECT_EQ(image.At(17, 10), 0u) << "two past the end";
}

TEST(RasterTest, WidthThreeVerticalLineIsThreeThickAndEndsOnePixelPast) {
  Image image = MakeImage(20, 30, 0);
  // Drawn from the higher y to the lower, so the extra pixel at each end must not depend on
  // direction: 20 to 6 covers rows 5 to 21.
  DrawLinePixels(image, image.Bounds(), 8, 20, 8, 6, 3, kInk);
  EXPECT_EQ(SetPixels(image, kInk), Box(7, 5, 9, 21));
}

TEST(RasterTest, WidthThreeDotIsTheThreeByThreeBlock) {
  Image image = MakeImage(10, 10, 0);
  DrawLinePixels(image, image.Bounds(), 4, 4, 4, 4, 3, kInk);
  EXPECT_EQ(SetPixels(image, kInk), Box(3, 3, 5, 5));
}

// Five wide, the disc of radius 2.5 leaves out the corners of its 5 x 5 box: the ends are round.
TEST(RasterTest, WidthFiveLineHasRoundEnds) {
  Image image = MakeImage(30, 20, 0);
  DrawLinePixels(image, image.Bounds(), 10, 10, 20, 10, 5, kInk);
  auto pixels = SetPixels(image, kInk);
  // Thickness along the line.
  for (int x = 10; x <= 20; ++x)
    for (int y = 6; y <= 14; ++y)
      EXPECT_EQ(pixels.count({x, y}) == 1, y >= 8 && y <= 12) << x << "," << y;
  // Two past the end and one to the side lies 2.24 from the end point, within 2.5; two to the side
  // lies 2.83 away and stays clear.
  for (int end : {8, 22}) {  // two pixels past each end
    EXPECT_TRUE(pixels.count({end, 10}));
    EXPECT_TRUE(pixels.count({end, 9}));
    EXPECT_TRUE(pixels.count({end, 11}));
    EXPECT_FALSE(pixels.count({end, 8})) << "corner " << end;
    EXPECT_FALSE(pixels.count({end, 12})) << "corner " << end;
  }
  EXPECT_FALSE(pixels.count({7, 10}));
  EXPECT_FALSE(pixels.count({23, 10}));
  // Eleven full columns of 5, then at each end a column of 5 one pixel out and a column of 3 two
  // pixels out: 55 + 16 = 71.
  EXPECT_EQ(pixels.size(), 11u * 5 + 2 * (5 + 3));
}

// Projects the point onto the line and clamps the position to the segment, so beyond an end the
// distance is to that end point. For (0,0)-(10,0) and the point (13,4), 1.3 is clamped to 1 and
// the distance is 5. The two ends must differ, or the division is 0/0.
double DistanceToSegment(double px, double py, const ThinLine& l) {
  const double vx = l.x2 - l.x1, vy = l.y2 - l.y1;
  const double t =
      std::clamp(((px - l.x1) * vx + (py - l.y1) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
  return std::hypot(px - (l.x1 + t * vx), py - (l.y1 + t * vy));
}

// At a slant the pen is still three wide: everything within a pixel of the line is covered and
// nothing clearly beyond half the pen width is.
TEST(RasterTest, WidthThreeSlantedLinesKeepTheirWidth) {
  for (const ThinLine& l : {ThinLine{4, 4, 24, 14}, ThinLine{20, 3, 6, 25}, ThinLine{3, 3, 23, 23},
                            ThinLine{25, 5, 5, 8}}) {
    SCOPED_TRACE(testing::PrintToString(l));
    Image image = MakeImage(30, 30, 0);
    DrawLinePixels(image, image.Bounds(), l.x1, l.y1, l.x2, l.y2, 3, kInk);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 30; ++x) {
        const double d = DistanceToSegment(x, y, l);
        // Distances between 1.0 and 1.55 are left unchecked, because there the rounding of the
        // line to whole pixels decides whether a pixel is covered.
        if (d <= 1.0) {
          EXPECT_EQ(image.At(x, y), kInk) << x << "," << y << " at " << d;
        } else if (d >= 1.55) {
          EXPECT_EQ(image.At(x, y), 0u) << x << "," << y << " at " << d;
        }
      }
    }
  }
}

TEST(RasterTest, PenWidthBackToOneDrawsThinLinesAgain) {
  Page s = Paged(MakeSurface(30, 30, 0));
  s.penWidth = 3;
  DrawLine(s, s, 2, 2, 12, 2, 0x000000FFu);
  EXPECT_EQ(SetPixels(s.image, kInk), Box(1, 1, 13, 3));

  s.penWidth = 1;
  // Drawn on the same page, far enough below the first line that rows 15 to 25 hold only this one.
  DrawLine(s, s, 2, 20, 12, 20, 0x000000FFu);
  auto pixels = SetPixels(s.image, kInk);
  for (int x = 0; x < 30; ++x)
    for (int y = 15; y < 26; ++y)
      EXPECT_EQ(pixels.count({x, y}) == 1, y == 20 && x >= 2 && x <= 12) << x << "," << y;
}

// A line in drawing units lands where the scale and the drawing area put it:
// (49, 520)-(50, 545) at (1.0749991, 1.0272719) is (52.67, 534.18)-(53.75, 559.86).
TEST(RasterTest, DrawLineScalesDrawingUnitsAndSnaps) {
  for (int border : {0, 2}) {
    SCOPED_TRACE(testing::Message() << "border " << border);
    // The image grows with the border so that the drawing area stays 700 x 600 and the line fits
    // in both rounds.
    Page s = Paged(MakeBorderedSurface(700 + 2 * border, 600 + 2 * border, border, 0x00FFFFFFu));
    s.scaleX = 1.0749991;
    s.scaleY = 1.0272719;
    s.penWidth = 1;
    s.currentX = 12;
    s.currentY = 34;
    s.foreColour = 0x00654321u;
    DrawLine(s, s, 49, 520, 50, 545, 0x000000FFu);

    const auto pixels = SetPixels(s.image, kInk);
    // The border is added in whole pixels after scaling; it is not scaled itself.
    const int ox = border, oy = border;
    EXPECT_TRUE(pixels.count({ox + 53, oy + 534})) << "start";
    EXPECT_TRUE(pixels.count({ox + 54, oy + 560})) << "end";
    // Rows 534 to 560 make 26 steps, so a thin line has 27 pixels.
    EXPECT_EQ(pixels.size(), 27u);
    for (auto [x, y] : pixels) {
      EXPECT_GE(x, ox + 53);
      EXPECT_LE(x, ox + 54);
      EXPECT_GE(y, oy + 534);
      EXPECT_LE(y, oy + 560);
    }
    // Drawing a line moves neither the text position nor the text colour.
    EXPECT_EQ(s.currentX, 12);
    EXPECT_EQ(s.currentY, 34);
    EXPECT_EQ(s.foreColour, 0x00654321u);
  }
}

TEST(RasterTest, DrawLineUsesTheColourInGameOrder) {
  Page s = Paged(MakeSurface(10, 10, 0));
  DrawLine(s, s, 1, 1, 8, 1, 0x00112233u);
  // The red and blue bytes are exchanged, so DrawLine must convert the colour before it writes
  // pixels.
  EXPECT_EQ(s.image.At(4, 1), 0x00332211u);
}

TEST(RasterTest, UnionHoldsBothRectanglesAndAnEmptyOneAddsNothing) {
  struct Case {
    const char* name;
    Rect a, b, want;
  };
  // For the negative corners the right and bottom edges are the larger of -2 and 2 and of 0 and 2,
  // so the result spans -4 to 2 and -2 to 2, which is 6 x 4. The empty rectangles lie away from
  // the other one on purpose: counting their corner would stretch the result to the origin or to
  // 100.
  const Case cases[] = {
      {"apart", {0, 0, 2, 2}, {5, 6, 3, 1}, {0, 0, 8, 7}},
      {"overlapping", {2, 2, 4, 4}, {1, 3, 2, 5}, {1, 2, 5, 6}},
      {"one inside the other", {0, 0, 10, 10}, {3, 3, 2, 2}, {0, 0, 10, 10}},
      {"negative corners", {-4, -2, 2, 2}, {1, 1, 1, 1}, {-4, -2, 6, 4}},
      {"empty first", {}, {7, 8, 2, 3}, {7, 8, 2, 3}},
      {"empty second, away from the origin", {7, 8, 2, 3}, {0, 0, 0, 0}, {7, 8, 2, 3}},
      {"zero width far off", {7, 8, 2, 3}, {100, 100, 0, 5}, {7, 8, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Union(c.a, c.b), c.want);
    // The order of the arguments must not matter, so each case also runs swapped.
    EXPECT_EQ(Union(c.b, c.a), c.want);
  }
}

}  // namespace
}  // namespace kv::platform
