#include "window/fgame.h"

#include "game/game.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "platform/video.h"

namespace kv::fGame {

using namespace kv::platform;

Surface pShow;
Surface pBuffer;
std::array<Surface, kSpriteSlots> pMask;
std::array<Surface, kSpriteSlots> pPicture;
TimerId main = -1;
TimerId Timer1 = -1;
TimerId Timer2 = -1;

namespace {

constexpr Colour kButtonFace = 0xC8D0D4;  // the classic grey of a form and its picture boxes

bool closed = false;
bool dirty = false;
long long framesShown = 0;

// The classic sunken edge: a grey-over-white outer ring and a dark-over-light inner one.
void DrawSunkenEdge(Image& image) {
  const int w = image.width, h = image.height;
  auto ring = [&](int inset, Pixel topLeft, Pixel bottomRight) {
    for (int x = inset; x < w - inset; ++x) {
      image.At(x, inset) = topLeft;
      image.At(x, h - 1 - inset) = bottomRight;
    }
    for (int y = inset; y < h - inset; ++y) {
      image.At(inset, y) = topLeft;
      image.At(w - 1 - inset, y) = bottomRight;
    }
    image.At(w - 1 - inset, inset) = bottomRight;
    image.At(inset, h - 1 - inset) = bottomRight;
  };
  ring(0, 0x808080, 0xFFFFFF);
  ring(1, 0x404040, ToPixel(kButtonFace));
}

}  // namespace

void Create() {
  pShow = MakeBorderedSurface(kClientWidth, kClientHeight, kShowEdge, kButtonFace);
  DrawSunkenEdge(pShow.image);

  pBuffer = MakeSurface(kBufferWidth, kBufferHeight, kButtonFace);
  pBuffer.fontName = "Arial";
  pBuffer.fontWeight = 700;
  pBuffer.fontSize = 6;
  // One drawing unit is 16.124987 x 15.409079 twips, at 15 twips to the pixel.
  pBuffer.scaleX = 16.124987 / 15.0;
  pBuffer.scaleY = 15.409079 / 15.0;

  for (int slot = 0; slot < kSpriteSlots; ++slot) {
    pMask[slot] = Surface{};
    pMask[slot].growsToPicture = true;
    pPicture[slot] = Surface{};
    pPicture[slot].growsToPicture = true;
  }

  DeleteAllTimers();
  const Millis now = MonotonicMillis();
  main = CreateTimer(10, true, now);
  Timer1 = CreateTimer(1000, false, now);
  Timer2 = CreateTimer(500, false, now);

  closed = false;
  dirty = false;
  framesShown = 0;
}

void StartTimer(TimerId timer) { platform::StartTimer(timer, MonotonicMillis()); }

void OnTimer(TimerId timer) {
  if (closed) return;
  if (timer == main) {
    mGame::GameTick();
  } else if (timer == Timer1) {
    mGame::SteamTimerTick();
  } else if (timer == Timer2) {
    mGame::WhiskTimerTick();
  }
}

void Invalidate() {
  dirty = true;
  ++framesShown;
}

long long FramesShown() { return framesShown; }

void Close() {
  if (closed) return;
  closed = true;
  StopAllTimers();
  CloseGameWindow();
}

bool Closed() { return closed; }

int Run() {
  Create();
  const std::string icon = ProgramFolder() + "/icon/kiuvola2004-32.bmp";
  CreateGameWindow(WindowSpec{"Kiuvola 2004", kClientWidth, kClientHeight, icon.c_str()});
  mGame::StartGame();  // a picture that cannot be read ends the program here, before it is shown
  InitSound();
  ShowGameWindow();
  ShowFrame(pShow.image);

  while (!closed) {
    const Event event = WaitEvent();
    if (event.kind == EventKind::Close) {
      Close();
      break;
    }
    OnTimer(event.timer);
    // Repaint once per handled tick, straight after it, and never wait for the screen.
    if (dirty && !closed) {
      ShowFrame(pShow.image);
      dirty = false;
    }
  }
  ShutdownSound();
  return 0;
}

}  // namespace kv::fGame
