// What only Wayland gives the window: frames drawn in the game's own shared memory and handed to
// the compositor on the window's own surface, with only the changed rectangles damaged and
// nothing waited for. SDL keeps the window, its decorations and the input; it is never given a
// surface or a renderer for it. The compositor's replies come on a queue of the game's own, read
// without a wait before each frame. Used only where the window is on Wayland.
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "language/language.h"
#include "platform/buffers.h"
#include "platform/system.h"
#include "platform/window_state.h"

namespace kv::platform {

namespace {

// Three: the compositor may hold the newest frame and the one before it, and the game still has
// one to draw in.
constexpr int kBuffers = 3;

wl_display* display = nullptr;
wl_surface* surface = nullptr;  // SDL's window's own
wl_event_queue* queue = nullptr;
wl_registry* registry = nullptr;
wl_shm* shm = nullptr;

// A memfd mapping shared with the compositor, and how many of its buffers are not yet destroyed.
struct Mapping {
  void* memory = nullptr;
  std::size_t size = 0;
  int buffers = 0;
};

// One buffer: the compositor's handle, its pixels for the copies, and its place in the ring
// (-1 once the ring has a new size: it goes when the compositor releases it).
struct ShmBuffer {
  wl_buffer* handle = nullptr;
  Mapping* mapping = nullptr;
  int index = -1;
  SurfacePtr pixels;
};

std::vector<ShmBuffer*> ring;     // by index in the book
std::vector<ShmBuffer*> retired;  // of an older size, still held by the compositor
BufferBook book;
int drawing = -1;  // the buffer handed out for the frame being drawn

void Destroy(ShmBuffer* b) {
  wl_buffer_destroy(b->handle);
  if (--b->mapping->buffers == 0) {
    munmap(b->mapping->memory, b->mapping->size);
    delete b->mapping;
  }
  delete b;
}

void OnRelease(void* data, wl_buffer*) {
  auto* b = static_cast<ShmBuffer*>(data);
  if (b->index >= 0) {
    ReleaseBuffer(book, b->index);
    return;
  }
  std::erase(retired, b);
  Destroy(b);
}
const wl_buffer_listener releaseListener{OnRelease};

void OnGlobal(void*, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, wl_shm_interface.name) == 0 && shm == nullptr) {
    shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
  }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener{OnGlobal, OnGlobalRemove};

// The ring goes: buffers the compositor holds are destroyed once it releases them.
void RetireRing() {
  for (ShmBuffer* b : ring) {
    if (book.buffers[static_cast<std::size_t>(b->index)].held) {
      b->index = -1;
      b->pixels.reset();
      retired.push_back(b);
    } else {
      Destroy(b);
    }
  }
  ring.clear();
  drawing = -1;
  ResetBuffers(book, 0, 0, 0);
}

// A new ring of buffers of that size, in one new pool.
bool MakeRing(int width, int height) {
  const int stride = width * 4;
  const std::size_t one = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  const std::size_t size = one * kBuffers;
  if (width <= 0 || height <= 0 || size > 0x7FFFFFFF) return false;
  const int fd = memfd_create("kiuvola-frames", MFD_CLOEXEC);
  if (fd < 0) return false;
  void* memory = ftruncate(fd, static_cast<off_t>(size)) == 0
                     ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                     : MAP_FAILED;
  if (memory == MAP_FAILED) {
    close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size));
  close(fd);  // the request took a copy of it
  auto* mapping = new Mapping{memory, size, 0};
  for (int i = 0; i < kBuffers; ++i) {
    auto* b = new ShmBuffer;
    b->handle = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(one * i), width, height,
                                          stride, WL_SHM_FORMAT_XRGB8888);
    b->mapping = mapping;
    b->index = i;
    b->pixels.reset(SDL_CreateRGBSurfaceWithFormatFrom(
        static_cast<char*>(memory) + one * i, width, height, 32, stride, SDL_PIXELFORMAT_XRGB8888));
    ++mapping->buffers;
    wl_buffer_add_listener(b->handle, &releaseListener, b);
    ring.push_back(b);
  }
  wl_shm_pool_destroy(pool);
  ResetBuffers(book, kBuffers, width, height);
  for (ShmBuffer* b : ring) {
    if (!b->pixels) {
      RetireRing();
      return false;
    }
  }
  return true;
}

// What has come on the game's queue (the releases), read without a wait.
void TakeReleases(int waitMillis = 0) {
  while (wl_display_prepare_read_queue(display, queue) != 0) {
    wl_display_dispatch_queue_pending(display, queue);
  }
  wl_display_flush(display);
  pollfd connection{wl_display_get_fd(display), POLLIN, 0};
  if (poll(&connection, 1, waitMillis) > 0) {
    wl_display_read_events(display);
  } else {
    wl_display_cancel_read(display);
  }
  wl_display_dispatch_queue_pending(display, queue);
}

void CopyWithin(SDL_Surface* to, const SDL_Surface* from, const Rect& r) {
  for (int y = r.y; y < r.y + r.height; ++y) {
    const std::ptrdiff_t offset =
        static_cast<std::ptrdiff_t>(y) * from->pitch + static_cast<std::ptrdiff_t>(r.x) * 4;
    std::memcpy(static_cast<Uint8*>(to->pixels) + offset,
                static_cast<const Uint8*>(from->pixels) + offset,
                static_cast<std::size_t>(r.width) * 4);
  }
}

}  // namespace

bool FollowWayland(SDL_Window* window) {
  StopFollowingWayland();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND ||
      info.info.wl.display == nullptr || info.info.wl.surface == nullptr) {
    SDL_ClearError();
    return false;
  }
  display = info.info.wl.display;
  surface = info.info.wl.surface;
  queue = wl_display_create_queue(display);
  // The registry on the game's own queue, so that SDL's dispatching never sees its replies.
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
  registry = wl_display_get_registry(wrapped);
  wl_proxy_wrapper_destroy(wrapped);
  wl_registry_add_listener(registry, &registryListener, nullptr);
  if (wl_display_roundtrip_queue(display, queue) < 0 || shm == nullptr) {
    StopFollowingWayland();
    return false;
  }
  return true;
}

void StopFollowingWayland() {
  if (display != nullptr) {
    RetireRing();
    for (ShmBuffer* b : retired) Destroy(b);
    retired.clear();
    if (shm != nullptr) wl_shm_destroy(shm);
    if (registry != nullptr) wl_registry_destroy(registry);
    wl_display_flush(display);
    if (queue != nullptr) wl_event_queue_destroy(queue);
  }
  display = nullptr;
  surface = nullptr;
  queue = nullptr;
  registry = nullptr;
  shm = nullptr;
}

bool WaylandFrames() { return display != nullptr; }

SDL_Surface* WaylandFrameSurface(SDL_Window* window, const std::vector<Rect>& changed, bool* fresh,
                                 bool* busy, std::vector<Rect>* toDraw) {
  *fresh = false;
  *busy = false;
  drawing = -1;
  if (display == nullptr) return nullptr;
  // Before the window is first shown its surface has no role, and takes no buffer.
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) == 0) return nullptr;
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  TakeReleases();
  if (book.width != width || book.height != height || ring.empty()) {
    RetireRing();
    if (!MakeRing(width, height)) {
      Fatal(language::Format(
          language::CommandText("Cannot draw in the window: no shared memory for a frame of %d x "
                                "%d: %s"),
          width, height, std::strerror(errno)));
    }
  }
  const int newest = book.newest;
  NextFrame next = BeginFrame(book, changed);
  if (next.buffer < 0) {
    *busy = true;
    return nullptr;
  }
  drawing = next.buffer;
  SDL_Surface* to = ring[static_cast<std::size_t>(drawing)]->pixels.get();
  if (!next.catchUp.empty()) {
    const SDL_Surface* from = ring[static_cast<std::size_t>(newest)]->pixels.get();
    for (const Rect& r : next.catchUp) CopyWithin(to, from, r);
  }
  *fresh = next.whole;
  *toDraw = std::move(next.changed);
  return to;
}

void WaylandSendFrame(const std::vector<Rect>& drawn) {
  if (display == nullptr || drawing < 0) return;
  ShmBuffer* b = ring[static_cast<std::size_t>(drawing)];
  wl_surface_attach(surface, b->handle, 0, 0);
  // Version 4 damages in the buffer's own pixels; before it, in the surface's, which are the
  // same here (no scale, no transform).
  const bool inBuffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >=
                        WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
  for (const Rect& r : drawn) {
    if (r.Empty()) continue;
    if (inBuffer) {
      wl_surface_damage_buffer(surface, r.x, r.y, r.width, r.height);
    } else {
      wl_surface_damage(surface, r.x, r.y, r.width, r.height);
    }
  }
  wl_surface_commit(surface);
  CommitBuffer(book, drawing, drawn);
  drawing = -1;
  wl_display_flush(display);
}

std::optional<bool> WaitOnWayland(Millis left) {
  if (display == nullptr || !shown.frameOwed) return std::nullopt;
  // SDL's own events first: what it has read and not yet handed out is not on the connection.
  SDL_PumpEvents();
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
  if (FreeBuffer(book) < 0) TakeReleases(left < 0 || left > 1000 ? 1000 : static_cast<int>(left));
  return true;
}

}  // namespace kv::platform
