// A panel drawn over the frame where the rules leave room: lines of text on a dark ground with a
// light edge, each line in one of a few styles.
#pragma once

#include <string>
#include <vector>

#include "platform/raster.h"

namespace kv::fGame {

enum class LineStyle {
  Heading,  // large, centred
  Key,      // a key on the left, what it does beside it
  Cause,    // a sentence, centred
  Detail,   // a plain sentence, centred
  Prompt,   // what to do next, centred
  Note,     // a small heading, centred
  Figure,   // a label on the left, its figure beside it in a column after the widest label
};

// Where a panel lies on the display's image: centred on it, or centred and clear of the rules'
// bottom band (the gauge, its needle and "Lämpö", the bucket and "Pisteet"), lifted above it
// where it would reach it, so that a lost game's last frame stays in view below it.
enum class Place { Centre, AboveBand };
// Where the bottom band's pictures begin (the whisk's top, the gauge's just below).
constexpr int kBandTop = 480;

struct PanelLine {
  LineStyle style = LineStyle::Detail;
  std::string text;     // the heading, the key or the sentence
  std::string meaning;  // Key: what it does; Figure: the figure
  std::string button;   // Key: the pad's button for it, in a column of its own; empty: none
  friend bool operator==(const PanelLine&, const PanelLine&) = default;
};

// A panel and where it lies on the display's image (pShow's pixels).
struct Panel {
  platform::Image image;
  platform::Rect at;
};

// The lines on a panel; where any line names a pad's button, a column of buttons between the keys
// and what they do.
Panel DrawPanel(const std::vector<PanelLine>& lines, Place place = Place::Centre);

}  // namespace kv::fGame
