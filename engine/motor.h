// The engine: back buffer framing, sprites, sounds, keys, text and lines over the window's
// surfaces.
#pragma once

#include <cstdint>
#include <string>

#include "engine/int16.h"
#include "platform/raster.h"

namespace kv::mMotor {

using platform::Colour;

constexpr int kSoundSlots = 21;

// Key codes as the game polls them.
constexpr Int16 kKeyEscape = 27;
constexpr Int16 kKeySpace = 32;
constexpr Int16 kKeyA = 65;
constexpr Int16 kKeyI = 73;
constexpr Int16 kKeyO = 79;
constexpr Int16 kKeyS = 83;

// Back buffer and display.
void SetBackground(const std::string& file, Colour colour);
void ClearBuffer();
void PresentBuffer();

// Sprites: a picture and its mask per slot 0-14.
void LoadSprite(const std::string& pictureFile, const std::string& maskFile, Int16 slot);
void DrawSprite(Int16 x, Int16 y, Int16 width, Int16 height, Int16 slot);

// Sounds: a file path per slot 0-20, played one at a time without waiting.
void RegisterSound(const std::string& file, Int16 slot);
void PlaySound(Int16 slot);

// True (-1) if the key is down or was pressed since its last poll; false (0) otherwise.
Int16 KeyDown(Int16 keyCode);

// Text and lines on the back buffer, positions in its drawing units.
void DrawText(Int16 x, Int16 y, const std::string& text, const std::string& fontName,
              Int16 fontSize, Colour colour);
void SetPenWidth(Int16 width);
void DrawLine(float x1, float y1, float x2, float y2, Colour colour);

}  // namespace kv::mMotor
