// How the game's frame fits a larger screen: a whole factor, or smoothly on to fill it, and the
// window scale that fits the screen's work area.
#pragma once

#include <vector>

#include "platform/raster.h"

namespace kv::platform {

// Where the frame lies on a surface, centred with black around it.
struct Fit {
  int x = 0;  // its top-left corner on the surface
  int y = 0;
  int width = 0;  // its size there
  int height = 0;
  int whole = 1;  // every pixel whole x whole; 0 where it is scaled smoothly
};

// The frame on a surface of that size: by the largest whole factor that fits (1 at least: a
// surface too small for the frame shows a cut of it at 1x). Unless wholeOnly, where a larger
// fraction still fits, smoothly by the largest one that does, the aspect kept, to fill the
// surface's height (or its width, on a screen taller than the frame's shape).
Fit FitFrame(int surfaceWidth, int surfaceHeight, int frameWidth, int frameHeight, bool wholeOnly);

// The largest window scale up to wanted whose window of scale x the frame fits an area of that
// size; 1 at least.
int ScaleThatFits(int wanted, int frameWidth, int frameHeight, int areaWidth, int areaHeight);

// The surface pixels that a change within rect of the frame reaches under the fit (a smooth
// scale blends each pixel with its neighbours, so theirs too), cut to the fit.
Rect Reach(const Fit& fit, int frameWidth, int frameHeight, const Rect& rect);

// Smooth scaling for one fit: for each column and row of the fit, the two frame pixels it
// blends and the weight of the second (0-256). The same tables for every part scaled, so that a
// part scaled alone matches the whole scaled at once.
struct Smooth {
  Fit fit;
  int frameWidth = 0;
  int frameHeight = 0;
  std::vector<int> x0, x1, wx, y0, y1, wy;
};
void PrepareSmooth(Smooth& smooth, const Fit& fit, int frameWidth, int frameHeight);

// Row y of the fit (0 at its top), columns [from, from + count), blended from frame into out.
void SmoothRow(const Smooth& smooth, const Image& frame, int y, int from, int count, Pixel* out);

}  // namespace kv::platform
