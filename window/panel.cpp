#include "window/panel.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "window/fgame.h"
#include "window/pad.h"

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

struct Line {
  std::string_view left;   // a heading, a key or a sentence
  std::string_view right;  // what the key does; empty for the others
  int size;                // points
  int weight;
  Colour colour;
  bool centred;
  std::string_view button = {};  // the pad's button for the key, if any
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

// The lines on a dark panel with a light edge, centred on the display's 800 x 600.
Panel Draw(const std::vector<Line>& lines, bool withButtons = false) {
  const int width = withButtons ? kPadWidth : kWidth;
  const int keyColumn = withButtons ? kPadKeyColumn : kKeyColumn;
  int height = 2 * kMargin;
  for (const Line& line : lines) height += LineHeight(line);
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
      DrawState meaning = Pen(Line{line.right, {}, line.size, 400, kDim, false});
      meaning.currentX = keyColumn;
      meaning.currentY = y;
      Print(panel, meaning, line.right);
    }
    if (!line.button.empty()) {
      DrawState button = Pen(Line{line.button, {}, line.size, 700, kHeading, false});
      button.currentX = kButtonColumn;
      button.currentY = y;
      Print(panel, button, line.button);
    }
    y += LineHeight(line);
  }
  return Panel{std::move(panel.image),
               Rect{(kClientWidth - width) / 2, (kClientHeight - height) / 2, width, height}};
}

constexpr Line kMutedLine{"\u00c4\u00e4net pois (M)", {}, 12, 700, kHeading, true};

}  // namespace

Panel PausePanel(bool muted, const pads::Layout* pad) {
  std::vector<Line> lines = {
      {"Tauko", {}, 22, 700, kHeading, true},
      {"V\u00e4lily\u00f6nti", "l\u00f6yly\u00e4 kiukaalle", 12, 700, kText, false},
      {"I", "t\u00e4yt\u00e4 sanko", 12, 700, kText, false},
      {"O", "I:n kanssa: vain yksi lis\u00e4\u00e4", 12, 700, kText, false},
      {"A", "vihdo", 12, 700, kText, false},
      {"S", "vihtoessa: pisteit\u00e4", 12, 700, kText, false},
      {"Esc", "lopeta, kun peli on k\u00e4ynniss\u00e4", 12, 700, kText, false},
      {"F2", "uusi peli", 12, 700, kText, false},
      {"F11", "koko n\u00e4ytt\u00f6 ja takaisin", 12, 700, kText, false},
      {"M", "\u00e4\u00e4net pois ja p\u00e4\u00e4lle", 12, 700, kText, false},
      {"Ctrl+Q", "lopeta", 12, 700, kText, false},
      {"P: jatka", {}, 16, 700, kHeading, true},
  };
  if (pad != nullptr) {
    // The keys' lines in their order above: Space, I, O, A, S, then F2 and Ctrl+Q.
    constexpr platform::GameKey kKeyLines[] = {platform::GameKey::Space, platform::GameKey::I,
                                               platform::GameKey::O, platform::GameKey::A,
                                               platform::GameKey::S};
    for (std::size_t i = 0; i < std::size(kKeyLines); ++i) {
      if (const std::optional<platform::Button> button = (*pad)[kKeyLines[i]]) {
        lines[1 + i].button = pads::ShownName(*button);
      }
    }
    lines[7].button = pads::ShownName(platform::Button::Back);
    lines[10].button = "Back+Start 1 s";
    lines[11].left = "P tai Start: jatka";
  }
  if (muted) lines.push_back(kMutedLine);
  return Draw(lines, pad != nullptr);
}

Panel LossPanel(Loss cause, std::string_view score, bool muted) {
  const std::string_view why = cause == Loss::TooHot    ? "Liian kuuma"
                               : cause == Loss::TooCold ? "Liian kylm\u00e4"
                                                        : "Vesi loppui";
  std::vector<Line> lines = {
      {"Peli p\u00e4\u00e4ttyi", {}, 22, 700, kHeading, true},
      {why, {}, 16, 700, kText, true},
  };
  if (!score.empty()) lines.push_back({score, {}, 14, 400, kText, true});
  lines.push_back({"F2: uusi peli", {}, 16, 700, kHeading, true});
  if (muted) lines.push_back(kMutedLine);
  return Draw(lines);
}

}  // namespace kv::fGame
