// The buffers a compositor reads the window's frames from, kept apart from any protocol: which of
// them are free to write, and what each still lacks of the newest frame. A buffer is the
// compositor's from its commit until it releases it, and is never written meanwhile; a frame that
// finds none free is not drawn, and its changes are kept for the next one. Each buffer catches up
// from the newest, where the frames it missed changed it, before the next frame is drawn in it.
#pragma once

#include <vector>

#include "platform/raster.h"

namespace kv::platform {

struct FrameBuffer {
  bool held = false;        // committed, and not yet released
  std::vector<Rect> lacks;  // buffer pixels that newer frames changed since it was last drawn
};

struct BufferBook {
  std::vector<FrameBuffer> buffers;
  int width = 0;  // the buffers' size
  int height = 0;
  int newest = -1;         // the buffer that holds the newest frame; -1 for none yet
  std::vector<Rect> kept;  // the changes (content pixels) of the frames that found none free
};

// count new buffers of that size, none held, none holding a frame; the kept changes are dropped,
// as the next frame is drawn whole.
void ResetBuffers(BufferBook& book, int count, int width, int height);

// A buffer free to draw the next frame in, the newest where it is free; -1 where the compositor
// holds them all.
int FreeBuffer(const BufferBook& book);

// What buffer i must copy from the newest (buffer pixels) to hold the newest frame, before the
// next frame is drawn in it; taken as done. Nothing for the newest itself, or where there is no
// newest yet (the frame is drawn whole).
std::vector<Rect> CatchUp(BufferBook& book, int i);

// Buffer i, drawn where `drawn` says (buffer pixels), goes to the compositor: it is the newest,
// held until released, and every other buffer now lacks what was drawn. The kept changes are
// done with.
void CommitBuffer(BufferBook& book, int i, const std::vector<Rect>& drawn);

// The compositor has released buffer i: it may be written again.
void ReleaseBuffer(BufferBook& book, int i);

// A frame that found no buffer free: its changes wait for the next.
void KeepChanges(BufferBook& book, const std::vector<Rect>& changed);

// How the next frame, changed where `changed` says (content pixels), is drawn: in `buffer`, once
// `catchUp` (buffer pixels) is copied into it from the newest, with the changes kept from the
// frames that found none free added to its own (`changed`); whole, where no buffer holds a frame
// yet. Where the compositor holds them all, buffer is -1 and the frame's changes are kept.
struct NextFrame {
  int buffer = -1;
  bool whole = false;
  std::vector<Rect> catchUp;
  std::vector<Rect> changed;
};
NextFrame BeginFrame(BufferBook& book, const std::vector<Rect>& changed);

// Adds rect to a list of rectangles, which stays short: a rectangle within another is not added,
// and past a few they are merged into the one around them all.
void AddRect(std::vector<Rect>& rects, const Rect& rect);

}  // namespace kv::platform
