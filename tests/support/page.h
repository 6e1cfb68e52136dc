// A surface with drawing state of its own, as the back buffer has, for the drawing tests.
#pragma once

#include <utility>

#include "platform/raster.h"

namespace kv::test {

struct Page : platform::Surface, platform::DrawState {};

inline Page Paged(platform::Surface surface) {
  Page page;
  static_cast<platform::Surface&>(page) = std::move(surface);
  return page;
}

}  // namespace kv::test
