/*
 * Decides which of the window's buffers the next frame goes into and which parts of it must be
 * brought up to date first. BeginFrame picks a free buffer and hands over its missing areas and
 * the changes kept so far; the caller then copies, draws and calls CommitBuffer, which charges the
 * drawn areas to the other buffers. Both lists are emptied as they are handed over, so a buffer
 * taken from BeginFrame must be drawn and committed, or those changes are lost.
 */
#include "platform/buffers.h"

#include <algorithm>
#include <utility>

namespace kv::platform {

namespace {

constexpr std::size_t kMostRects = 16;

bool Within(const Rect& inner, const Rect& outer) { return Intersect(inner, outer) == inner; }

}  // namespace

void AddRect(std::vector<Rect>& rects, const Rect& rect) {
  if (rect.Empty()) return;
  for (const Rect& r : rects) {
    if (Within(rect, r)) return;
  }
  // Dropping what the new rectangle covers keeps the list free of nested ones; a 17th entry then
  // collapses the list to one rectangle.
  std::erase_if(rects, [&](const Rect& r) { return Within(r, rect); });
  rects.push_back(rect);
  if (rects.size() > kMostRects) {
    Rect all;
    for (const Rect& r : rects) all = Union(all, r);
    rects.assign(1, all);
  }
}

void ResetBuffers(BufferBook& book, int count, int width, int height) {
  book.buffers.assign(static_cast<std::size_t>(count), FrameBuffer{});
  book.width = width;
  book.height = height;
  book.newest = -1;
  book.kept.clear();
}

int FreeBuffer(const BufferBook& book) {
  const int count = static_cast<int>(book.buffers.size());
  // The newest lacks nothing, so reusing it saves the copy.
  if (book.newest >= 0 && book.newest < count && !book.buffers[book.newest].held) {
    return book.newest;
  }
  for (int i = 0; i < count; ++i) {
    if (!book.buffers[i].held) return i;
  }
  return -1;
}

std::vector<Rect> CatchUp(BufferBook& book, int i) {
  std::vector<Rect> copy = std::move(book.buffers[i].lacks);
  book.buffers[i].lacks.clear();
  if (book.newest < 0 || book.newest == i) copy.clear();
  return copy;
}

void CommitBuffer(BufferBook& book, int i, const std::vector<Rect>& drawn) {
  const Rect bounds{0, 0, book.width, book.height};
  for (int j = 0; j < static_cast<int>(book.buffers.size()); ++j) {
    if (j == i) continue;
    // One that never held a frame lacks all of it.
    std::vector<Rect>& lacks = book.buffers[j].lacks;
    // Tested before newest is set below, so the first commit marks the others as lacking
    // everything.
    if (book.newest < 0) {
      lacks.assign(1, bounds);
      continue;
    }
    for (const Rect& r : drawn) AddRect(lacks, Intersect(r, bounds));
  }
  book.buffers[i].lacks.clear();
  book.buffers[i].held = true;
  book.newest = i;
  book.kept.clear();
}

void ReleaseBuffer(BufferBook& book, int i) {
  if (i >= 0 && i < static_cast<int>(book.buffers.size())) book.buffers[i].held = false;
}

void KeepChanges(BufferBook& book, const std::vector<Rect>& changed) {
  for (const Rect& r : changed) AddRect(book.kept, r);
}

NextFrame BeginFrame(BufferBook& book, const std::vector<Rect>& changed) {
  NextFrame next;
  next.buffer = FreeBuffer(book);
  if (next.buffer < 0) {
    KeepChanges(book, changed);
    return next;
  }
  next.whole = book.newest < 0;
  next.catchUp = CatchUp(book, next.buffer);
  next.changed = std::exchange(book.kept, {});
  for (const Rect& r : changed) AddRect(next.changed, r);
  return next;
}

}  // namespace kv::platform
