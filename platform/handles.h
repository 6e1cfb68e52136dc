// Owners for the handles that SDL, SDL_ttf, TurboJPEG and fontconfig give out: each is freed by
// its own library's call when its owner goes out of scope, on every path.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <turbojpeg.h>

#include <memory>

namespace kv::platform {

template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* handle) const {
    if (handle != nullptr) Free(handle);
  }
};

using SurfacePtr = std::unique_ptr<SDL_Surface, Deleter<SDL_FreeSurface>>;
using WindowPtr = std::unique_ptr<SDL_Window, Deleter<SDL_DestroyWindow>>;
using RWopsPtr = std::unique_ptr<SDL_RWops, Deleter<SDL_RWclose>>;
using WavPtr = std::unique_ptr<Uint8, Deleter<SDL_FreeWAV>>;
using SdlStringPtr = std::unique_ptr<char, Deleter<SDL_free>>;
using FontPtr = std::unique_ptr<TTF_Font, Deleter<TTF_CloseFont>>;
using FcPatternPtr = std::unique_ptr<FcPattern, Deleter<FcPatternDestroy>>;
using JpegPtr = std::unique_ptr<void, Deleter<tjDestroy>>;  // a tjhandle

}  // namespace kv::platform
