// The background pictures a window server holds copies of, kept apart from the server: which of
// a few places holds which, and which one a new picture takes, that of the picture least
// recently shown (or a free one).
#pragma once

#include <array>

#include "platform/raster.h"

namespace kv::platform {

struct HeldPictures {
  static constexpr int kPlaces = 4;
  std::array<Picture, kPlaces> pictures;
  std::array<unsigned long, kPlaces> used{};  // when each was last shown, in uses; 0: free
  unsigned long uses = 0;
};

// The place that holds the picture; -1 where none does.
int HeldPlace(const HeldPictures& held, const Picture& picture);
// The place a new picture goes to: a free one, or that of the one least recently shown, which the
// server is to give up.
int PlaceForNew(const HeldPictures& held);
// The picture is now held at place, or was shown from there: it is the most recently used.
void Hold(HeldPictures& held, int place, const Picture& picture);
void NoteShown(HeldPictures& held, int place);
// None held any more.
void ForgetHeld(HeldPictures& held);

}  // namespace kv::platform
