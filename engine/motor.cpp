#include "engine/motor.h"

#include "platform/input.h"
#include "platform/picture.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "platform/text.h"
#include "window/fgame.h"

namespace kv::mMotor {

using namespace kv::platform;

std::array<std::string, kSoundSlots> SoundBank;

namespace {

std::string PicturePath(const std::string& file) { return ProgramFolder() + "/pics/" + file; }

std::size_t SpriteSlot(std::int16_t slot) {
  if (slot < 0 || slot >= fGame::kSpriteSlots) Fatal("Subscript out of range");
  return static_cast<std::size_t>(slot);
}

std::size_t SoundSlot(std::int16_t slot) {
  // Unsigned, so a negative slot fails like one past the end.
  if (static_cast<std::uint16_t>(slot) >= kSoundSlots) Fatal("Subscript out of range");
  return static_cast<std::size_t>(slot);
}

}  // namespace

void SetBackground(const std::string& file, Colour colour) {
  if (!file.empty()) {
    SetPicture(fGame::pBuffer, LoadPicture(PicturePath(file)));
  } else {
    fGame::pBuffer.backColour = colour;
  }
}

void ClearBuffer() { Clear(fGame::pBuffer); }

void PresentBuffer() {
  // Buffer -> display: one block of the display's full size; its edge clips it to 796 x 596.
  BitBlt(fGame::pShow, 0, 0, fGame::kClientWidth, fGame::kClientHeight, fGame::pBuffer, 0, 0,
         RasterOp::SrcCopy);
  fGame::Invalidate();
}

void LoadSprite(const std::string& pictureFile, const std::string& maskFile, std::int16_t slot) {
  const std::size_t n = SpriteSlot(slot);
  SetPicture(fGame::pPicture[n], LoadPicture(PicturePath(pictureFile)));
  SetPicture(fGame::pMask[n], LoadPicture(PicturePath(maskFile)));
}

void DrawSprite(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                std::int16_t slot) {
  const std::size_t n = SpriteSlot(slot);
  BitBlt(fGame::pBuffer, x, y, width, height, fGame::pMask[n], 0, 0, RasterOp::SrcAnd);
  BitBlt(fGame::pBuffer, x, y, width, height, fGame::pPicture[n], 0, 0, RasterOp::SrcInvert);
}

void RegisterSound(const std::string& file, std::int16_t slot) {
  SoundBank[SoundSlot(slot)] = ProgramFolder() + "/sounds/" + file;
}

void PlaySound(std::int16_t slot) { PlayWave(SoundBank[SoundSlot(slot)]); }

std::int16_t KeyDown(std::int16_t keyCode) {
  GameKey key;
  switch (keyCode) {
    case kKeyEscape: key = GameKey::Escape; break;
    case kKeySpace: key = GameKey::Space; break;
    case kKeyA: key = GameKey::A; break;
    case kKeyI: key = GameKey::I; break;
    case kKeyO: key = GameKey::O; break;
    case kKeyS: key = GameKey::S; break;
    default: return 0;  // the game reads no other key
  }
  return PollKey(key) ? -1 : 0;
}

void DrawText(std::int16_t x, std::int16_t y, const std::string& text, const std::string& fontName,
              std::int16_t fontSize, Colour colour) {
  Surface& buffer = fGame::pBuffer;
  buffer.fontName = fontName.empty() ? "Arial" : fontName;
  buffer.fontSize = fontSize == 0 ? 8 : fontSize;
  buffer.foreColour = colour;
  buffer.currentX = x;
  buffer.currentY = y;
  Print(buffer, text);
}

void SetPenWidth(std::int16_t width) {
  if (width < 1) Fatal("Invalid property value");
  fGame::pBuffer.penWidth = width;
}

void DrawLine(float x1, float y1, float x2, float y2, Colour colour) {
  platform::DrawLine(fGame::pBuffer, x1, y1, x2, y2, colour);
}

}  // namespace kv::mMotor
