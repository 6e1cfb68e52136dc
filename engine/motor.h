// The engine: back buffer framing, sprites, sounds, keys, text and lines over the window's surfaces.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/raster.h"

namespace kv::mMotor {

using platform::Colour;

constexpr int kSoundSlots = 21;

// Key codes as the game polls them.
constexpr std::int16_t kKeyEscape = 27;
constexpr std::int16_t kKeySpace = 32;
constexpr std::int16_t kKeyA = 65;
constexpr std::int16_t kKeyI = 73;
constexpr std::int16_t kKeyO = 79;
constexpr std::int16_t kKeyS = 83;

// Back buffer and display.
void SetBackground(const std::string& file, Colour colour);
void ClearBuffer();
void PresentBuffer();

// Sprites: a picture and its mask per slot 0-14.
void LoadSprite(const std::string& pictureFile, const std::string& maskFile, std::int16_t slot);
void DrawSprite(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                std::int16_t slot);

// Sounds: a file path per slot 0-20, played one at a time without waiting.
void RegisterSound(const std::string& file, std::int16_t slot);
void PlaySound(std::int16_t slot);
extern std::array<std::string, kSoundSlots> SoundBank;  // full paths, empty where unregistered

// True (-1) if the key is down or was pressed since its last poll; false (0) otherwise.
std::int16_t KeyDown(std::int16_t keyCode);

// Text and lines on the back buffer, positions in its drawing units.
void DrawText(std::int16_t x, std::int16_t y, const std::string& text, const std::string& fontName,
              std::int16_t fontSize, Colour colour);
void SetPenWidth(std::int16_t width);
void DrawLine(float x1, float y1, float x2, float y2, Colour colour);

}  // namespace kv::mMotor
