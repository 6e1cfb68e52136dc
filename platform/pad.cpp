// The pads through SDL's game controllers: opened as they come, closed as they go, and their
// buttons as the window's events.
#include "platform/pad.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/handles.h"
#include "platform/pad_events.h"
#ifdef KIUVOLA_VIRTUAL_PAD
#include "platform/virtual_pad.h"
#endif

namespace kv::platform {

namespace {

// SDL's buttons in SDL's order are the platform's, up to the d-pad's last.
static_assert(SDL_CONTROLLER_BUTTON_A == static_cast<int>(Button::A));
static_assert(SDL_CONTROLLER_BUTTON_BACK == static_cast<int>(Button::Back));
static_assert(SDL_CONTROLLER_BUTTON_START == static_cast<int>(Button::Start));
static_assert(SDL_CONTROLLER_BUTTON_LEFTSHOULDER == static_cast<int>(Button::LeftShoulder));
static_assert(SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1 == static_cast<int>(Button::Count));

using ControllerPtr = std::unique_ptr<SDL_GameController, Deleter<SDL_GameControllerClose>>;

struct OpenPad {
  SDL_JoystickID id;
  ControllerPtr controller;
};

bool started = false;
std::vector<OpenPad> pads;

auto Find(SDL_JoystickID id) {
  return std::find_if(pads.begin(), pads.end(), [id](const OpenPad& pad) { return pad.id == id; });
}

}  // namespace

void StartPads() {
  if (started) return;
  // No controllers on this system: the keyboard plays alone, as it always could.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    SDL_ClearError();
    return;
  }
  started = true;
#ifdef KIUVOLA_VIRTUAL_PAD
  StartVirtualPad();
#endif
}

void StopPads() {
  pads.clear();
  if (started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started = false;
}

bool PadConnected() { return !pads.empty(); }

std::optional<Event> PadEventOf(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // Every pad connected at the start comes this way too. One that SDL has no mapping for is
      // not a game controller, and stays unused.
      ControllerPtr controller{SDL_GameControllerOpen(e.cdevice.which)};
      if (!controller) {
        SDL_ClearError();
        return std::nullopt;
      }
      const SDL_JoystickID id =
          SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller.get()));
      if (Find(id) != pads.end()) return std::nullopt;  // already open: the handle is shared
      pads.push_back(OpenPad{id, std::move(controller)});
      Event event{EventKind::PadAdded};
      event.pad = id;
      return event;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const auto pad = Find(e.cdevice.which);
      if (pad == pads.end()) return std::nullopt;
      pads.erase(pad);
      Event event{EventKind::PadRemoved};
      event.pad = e.cdevice.which;
      return event;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      if (e.cbutton.button >= static_cast<int>(Button::Count) ||
          Find(e.cbutton.which) == pads.end())
        return std::nullopt;
      Event event{EventKind::PadButton};
      event.pad = e.cbutton.which;
      event.button = static_cast<Button>(e.cbutton.button);
      event.on = e.type == SDL_CONTROLLERBUTTONDOWN;
      return event;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace kv::platform
