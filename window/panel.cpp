#include "window/panel.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "window/fgame.h"

namespace kv::fGame {

using namespace kv::platform;

namespace {

constexpr int kWidth = 460;
constexpr int kMargin = 24;
constexpr int kKeyColumn = 150;  // where the keys' meanings begin
constexpr int kPadWidth = 560;   // with a pad: its buttons beside the keys, then the meanings
constexpr int kButtonColumn = 140;
constexpr int kPadKeyColumn = 280;
constexpr Colour kBack = 0x182838;  // a dark brown, warm as the sauna (colours are written BGR)
constexpr Colour kEdge = 0xB0D8F0;
constexpr Colour kText = 0xFFFFFF;
constexpr Colour kDim = 0xC8D8E0;
constexpr Colour kHeading = 0x80D0FF;

// How each style is drawn.
struct Style {
  int size;  // points
  int weight;
  Colour colour;
  bool centred;
};

Style StyleOf(LineStyle style) {
  switch (style) {
    case LineStyle::Heading:
      return {22, 700, kHeading, true};
    case LineStyle::Key:
      return {12, 700, kText, false};
    case LineStyle::Cause:
      return {16, 700, kText, true};
    case LineStyle::Detail:
      return {14, 400, kText, true};
    case LineStyle::Prompt:
      return {16, 700, kHeading, true};
    case LineStyle::Note:
      return {12, 700, kHeading, true};
    case LineStyle::Figure:
      return {13, 400, kDim, false};
  }
  return {12, 400, kText, false};
}

struct Line {
  std::string_view left;   // a heading, a key or a sentence
  std::string_view right;  // what the key does; empty for the others
  int size;                // points
  int weight;
  Colour colour;
  bool centred;
  std::string_view button = {};  // the pad's button for the key, if any
  bool figure = false;           // left a label, right its figure, bold, in the figures' column
};

constexpr int kLineGap = 6;

DrawState Pen(const Line& line) {
  DrawState pen;
  pen.fontName = "Arial";
  pen.fontSize = line.size;
  pen.fontWeight = line.weight;
  pen.foreColour = line.colour;
  return pen;
}

int LineHeight(const Line& line) {
  const DrawState pen = Pen(line);
  const std::optional<Rect> box = MeasureText(pen, line.left.empty() ? " " : line.left);
  return (box ? box->height : line.size * 4 / 3) + kLineGap;
}

// The pen for a key's meaning, or for a label's figure.
DrawState RightPen(const Line& line) {
  return line.figure ? Pen(Line{line.right, {}, line.size, 700, kText, false})
                     : Pen(Line{line.right, {}, line.size, 400, kDim, false});
}

// How wide the line is drawn, from the panel's left edge to its end past the margin.
int LineWidth(const Line& line, int keyColumn, int figureColumn) {
  const std::optional<Rect> box = MeasureText(Pen(line), line.left);
  if (line.right.empty()) return (box ? box->width : 0) + 2 * kMargin;
  const std::optional<Rect> right = MeasureText(RightPen(line), line.right);
  return (line.figure ? figureColumn : keyColumn) + (right ? right->width : 0) + kMargin;
}

constexpr int kFigureGap = 12;  // between the widest label and the figures
constexpr int kBandGap = 8;     // between a panel placed above the band and the band

// Where the figures begin: past the widest label.
int FigureColumn(const std::vector<Line>& lines) {
  int widest = 0;
  for (const Line& line : lines) {
    if (!line.figure) continue;
    const std::optional<Rect> box = MeasureText(Pen(line), line.left);
    widest = std::max(widest, box ? box->width : 0);
  }
  return kMargin + widest + kFigureGap;
}

// The panel's top-left on the display's image.
Rect Placed(Place place, int width, int height) {
  const int x = (kClientWidth - width) / 2;
  const int centred = (kClientHeight - height) / 2;
  if (place == Place::Centre) return Rect{x, centred, width, height};
  // Centred where that clears the band, else lifted to end just above it; a panel too tall for
  // the room still begins inside the display.
  const int y = std::max(kShowEdge, std::min(centred, kBandTop - kBandGap - height));
  return Rect{x, y, width, height};
}

// The lines on a dark panel with a light edge, placed on the display's 800 x 600: as wide as the
// widest line needs, the usual width at least, and the display's at most. With buttons, a column
// of them before the keys' meanings, and the panel wider for it.
Panel Draw(const std::vector<Line>& lines, Place place) {
  const bool withButtons = std::any_of(lines.begin(), lines.end(),
                                       [](const Line& line) { return !line.button.empty(); });
  const int keyColumn = withButtons ? kPadKeyColumn : kKeyColumn;
  const int figureColumn = FigureColumn(lines);
  int height = 2 * kMargin;
  int width = withButtons ? kPadWidth : kWidth;
  for (const Line& line : lines) {
    height += LineHeight(line);
    width = std::max(width, LineWidth(line, keyColumn, figureColumn));
  }
  width = std::min(width, kClientWidth - 2 * kShowEdge);
  Surface panel = MakeSurface(width, height, kBack);
  for (int x = 0; x < width; ++x) {
    for (int ring = 0; ring < 2; ++ring) {
      panel.image.At(x, ring) = ToPixel(kEdge);
      panel.image.At(x, height - 1 - ring) = ToPixel(kEdge);
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int ring = 0; ring < 2; ++ring) {
      panel.image.At(ring, y) = ToPixel(kEdge);
      panel.image.At(width - 1 - ring, y) = ToPixel(kEdge);
    }
  }
  int y = kMargin;
  for (const Line& line : lines) {
    DrawState pen = Pen(line);
    int x = kMargin;
    if (line.centred) {
      const std::optional<Rect> box = MeasureText(pen, line.left);
      x = box ? std::max(kMargin, (width - box->width) / 2) : kMargin;
    }
    pen.currentX = x;
    pen.currentY = y;
    Print(panel, pen, line.left);
    if (!line.right.empty()) {
      DrawState right = RightPen(line);
      right.currentX = line.figure ? figureColumn : keyColumn;
      right.currentY = y;
      Print(panel, right, line.right);
    }
    if (!line.button.empty()) {
      DrawState button = Pen(Line{line.button, {}, line.size, 700, kHeading, false});
      button.currentX = kButtonColumn;
      button.currentY = y;
      Print(panel, button, line.button);
    }
    y += LineHeight(line);
  }
  return Panel{std::move(panel.image), Placed(place, width, height)};
}

}  // namespace

Panel DrawPanel(const std::vector<PanelLine>& lines, Place place) {
  std::vector<Line> drawn;
  drawn.reserve(lines.size());
  for (const PanelLine& line : lines) {
    const Style style = StyleOf(line.style);
    drawn.push_back({line.text, line.meaning, style.size, style.weight, style.colour, style.centred,
                     line.button, line.style == LineStyle::Figure});
  }
  return Draw(drawn, place);
}

}  // namespace kv::fGame
