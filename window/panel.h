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
};

struct PanelLine {
  LineStyle style = LineStyle::Detail;
  std::string text;     // the heading, the key or the sentence
  std::string meaning;  // Key: what it does
  std::string button;   // Key: the pad's button for it, in a column of its own; empty: none
  friend bool operator==(const PanelLine&, const PanelLine&) = default;
};

// A panel and where it lies on the display's image (pShow's pixels): centred on it.
struct Panel {
  platform::Image image;
  platform::Rect at;
};

// The lines on a panel; where any line names a pad's button, a column of buttons between the keys
// and what they do.
Panel DrawPanel(const std::vector<PanelLine>& lines);

}  // namespace kv::fGame
