#include "engine/motor.h"

#include <array>

#include "engine/frame.h"
#include "language/language.h"
#include "platform/keys.h"
#include "platform/picture.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "platform/text.h"
#include "window/fgame.h"

namespace kv::mMotor {

using namespace kv::platform;

namespace {

std::array<std::string, kSoundSlots> SoundBank;  // full paths, empty where unregistered

std::string PicturePath(const std::string& file) { return ProgramFolder() + "/pics/" + file; }

std::size_t SpriteSlot(Int16 slot) {
  if (slot < 0 || slot >= fGame::kSpriteSlots)
    Fatal(language::CommandText("Subscript out of range"));
  return static_cast<std::size_t>(slot.Value());
}

std::size_t SoundSlot(Int16 slot) {
  // Unsigned, so a negative slot fails like one past the end.
  if (static_cast<std::uint16_t>(slot.Value()) >= kSoundSlots)
    Fatal(language::CommandText("Subscript out of range"));
  return static_cast<std::size_t>(slot.Value());
}

}  // namespace

void SetBackground(const std::string& file, Colour colour) {
  if (!file.empty()) {
    SetPicture(fGame::pBuffer, LoadPicture(PicturePath(file)));
  } else {
    fGame::pBuffer.backColour = colour;
  }
}

void ClearBuffer() { BeginFrame(); }

// Buffer -> display: the display's drawing area shows the buffer's top-left 796 x 596 pixels.
void PresentBuffer() { PresentFrame(); }

void LoadSprite(const std::string& pictureFile, const std::string& maskFile, Int16 slot) {
  const std::size_t n = SpriteSlot(slot);
  SetPicture(fGame::pPicture[n], LoadPicture(PicturePath(pictureFile)));
  SetPicture(fGame::pMask[n], LoadPicture(PicturePath(maskFile)));
  SpriteChanged(static_cast<int>(n));
}

void DrawSprite(Int16 x, Int16 y, Int16 width, Int16 height, Int16 slot) {
  const std::size_t n = SpriteSlot(slot);
  // Recorded for the frame, whose Draw (engine/frame.cpp) puts it on the buffer.
  FrameSprite(x.Value(), y.Value(), width.Value(), height.Value(), static_cast<int>(n));
}

void RegisterSound(const std::string& file, Int16 slot) {
  SoundBank[SoundSlot(slot)] = ProgramFolder() + "/sounds/" + file;
}

void PlaySound(Int16 slot) { PlayWave(SoundBank[SoundSlot(slot)]); }

// The keys the game reads, by the codes it polls them by.
Int16 KeyDown(Int16 keyCode) {
  Key key;
  switch (keyCode.Value()) {
    case kKeyEscape.Value():
      key = Key::Escape;
      break;
    case kKeySpace.Value():
      key = Key::Space;
      break;
    case kKeyA.Value():
      key = Key::A;
      break;
    case kKeyI.Value():
      key = Key::I;
      break;
    case kKeyO.Value():
      key = Key::O;
      break;
    case kKeyS.Value():
      key = Key::S;
      break;
    default:
      return False;  // the game reads no other key
  }
  return fGame::KeyAnswer(key) ? True : False;  // the keyboard, or in a replay the demo
}

void DrawText(Int16 x, Int16 y, const std::string& text, const std::string& fontName,
              Int16 fontSize, Colour colour) {
  DrawState& state = fGame::pBufferDrawing;
  state.fontName = fontName.empty() ? kDefaultFont : fontName;
  state.fontSize = fontSize == 0 ? 8 : fontSize.Value();
  state.foreColour = colour;
  state.currentX = x.Value();
  state.currentY = y.Value();
  FrameText(text);
}

void SetPenWidth(Int16 width) {
  if (width < 1) Fatal(language::CommandText("Invalid property value"));
  fGame::pBufferDrawing.penWidth = width.Value();
}

void DrawLine(float x1, float y1, float x2, float y2, Colour colour) {
  FrameLine(x1, y1, x2, y2, colour);
}

}  // namespace kv::mMotor
