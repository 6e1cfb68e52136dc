/*
 * Keeps a small least-recently-used table: each showing stamps its place with the next value of
 * one shared counter, so the lowest stamp marks the oldest picture.
 */
#include "platform/held.h"

namespace kv::platform {

int HeldPlace(const HeldPictures& held, const Picture& picture) {
  if (!picture) return -1;
  for (int i = 0; i < HeldPictures::kPlaces; ++i) {
    if (held.used[i] != 0 && held.pictures[i] == picture) return i;
  }
  return -1;
}

int PlaceForNew(const HeldPictures& held) {
  // The strict comparison keeps the first of equals: stamps {3, 0, 5, 0} answer 1.
  int place = 0;
  for (int i = 1; i < HeldPictures::kPlaces; ++i) {
    if (held.used[i] < held.used[place]) place = i;
  }
  return place;
}

void Hold(HeldPictures& held, int place, const Picture& picture) {
  held.pictures[place] = picture;
  held.used[place] = ++held.uses;
}

void NoteShown(HeldPictures& held, int place) { held.used[place] = ++held.uses; }

void ForgetHeld(HeldPictures& held) { held = HeldPictures{}; }

}  // namespace kv::platform
