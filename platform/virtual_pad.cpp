// The test build's pad: SDL's virtual game controller, driven through a pipe by an end-to-end
// test, with no hardware. Built only into the test build of the game (KIUVOLA_VIRTUAL_PAD); the
// shipped game has none of it.
//
// The pipe carries one command a line: "plug" connects the pad, "unplug" takes it away, "down B"
// and "up B" press and release its button B (named as in platform/pad.h). SDL reads the pad's
// state when it takes in events, so a press and release between two of those is lost: a test
// holds each button for a tick at least. Set SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 where the
// window may lack the focus, or SDL keeps the presses back.
#include "platform/virtual_pad.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/pad.h"

namespace kv::platform {

namespace {

SDL_Joystick* Plug() {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.nbuttons = static_cast<Uint16>(Button::Count);
  desc.button_mask = (1u << static_cast<unsigned>(Button::Count)) - 1;  // button i is SDL's i
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  desc.name = "Kiuvola test pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) return nullptr;
  return SDL_JoystickOpen(index);
}

void Unplug(SDL_Joystick* pad) {
  const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
  SDL_JoystickClose(pad);
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }
}

void Obey(const std::string& line, SDL_Joystick*& pad) {
  if (line == "plug") {
    if (pad == nullptr) pad = Plug();
    if (pad == nullptr) std::fprintf(stderr, "virtual pad: %s\n", SDL_GetError());
    return;
  }
  if (line == "unplug") {
    if (pad != nullptr) Unplug(pad);
    pad = nullptr;
    return;
  }
  const std::size_t space = line.find(' ');
  const std::string verb = line.substr(0, space);
  const std::optional<Button> button =
      space == std::string::npos ? std::nullopt : ButtonNamed(line.substr(space + 1));
  if (pad == nullptr || !button || (verb != "down" && verb != "up")) {
    std::fprintf(stderr, "virtual pad: cannot '%s'\n", line.c_str());
    return;
  }
  SDL_JoystickSetVirtualButton(pad, static_cast<int>(*button),
                               verb == "down" ? SDL_PRESSED : SDL_RELEASED);
}

void Serve(std::string path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(path.c_str());
    return;
  }
  SDL_Joystick* pad = nullptr;
  std::string pending;
  char chunk[256];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) break;
    pending.append(chunk, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      Obey(pending.substr(0, end), pad);
      pending.erase(0, end + 1);
    }
  }
  close(fd);
}

}  // namespace

void StartVirtualPad() {
  const char* path = std::getenv("KIUVOLA_TEST_PAD");
  if (path == nullptr || *path == '\0') return;
  std::thread(Serve, std::string(path)).detach();
}

}  // namespace kv::platform
