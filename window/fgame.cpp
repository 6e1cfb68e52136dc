#include "window/fgame.h"

#include <cstdio>
#include <string>

#include "platform/input.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "platform/video.h"
#include "window/panel.h"

namespace kv::fGame {

using namespace kv::platform;

Surface pShow;
Surface pBuffer;
DrawState pBufferDrawing;
std::array<Surface, kSpriteSlots> pMask;
std::array<Surface, kSpriteSlots> pPicture;
TimerId main = -1;
TimerId Timer1 = -1;
TimerId Timer2 = -1;
Settings settings;

namespace {

// The program's name (the executable's, which begins its reports on stderr) and its title.
constexpr const char* kProgramName = "kiuvola2004";
constexpr const char* kTitle = "Kiuvola 2004";
constexpr const char* kLostTitle = "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi (F2: uusi peli)";
constexpr const char* kPausedTitle = "Kiuvola 2004 \u2013 tauko (P)";
constexpr const char* kMutedSuffix = " (\u00e4\u00e4net pois)";

constexpr Colour kButtonFace = 0xC8D0D4;  // the classic grey of a form and its picture boxes

enum class Stage { Unopened, Loaded, Running };
Stage stage = Stage::Unopened;
bool mainTicked = false;  // the first tick of `main` has run
bool soundReady = false;
bool closed = false;
unsigned surfacesMade = 0;

bool lost = false;
bool pausedByKey = false;         // P, or the start with --paused
bool unfocused = false;           // counts only with --pause-unfocused
bool holdAfterFirstTick = false;  // --paused, until the first tick of `main`
bool clockHeld = false;
bool muted = false;
Loss lostTo = Loss::WaterOut;
std::string title = kTitle;  // the title the window has

// The panel over the frame, drawn for the state it was made for.
enum class PanelFor { None, Pause, Loss };
struct {
  PanelFor kind = PanelFor::None;
  bool muted = false;
  Loss cause = Loss::WaterOut;
} panelMade;
Panel panel;

// A pause shows its panel; a loss shows one only in full screen, where there is no title.
void ShowPanelAsTheStateSays() {
  const PanelFor wanted = clockHeld              ? PanelFor::Pause
                          : lost && FullScreen() ? PanelFor::Loss
                                                 : PanelFor::None;
  if (wanted == panelMade.kind &&
      (wanted == PanelFor::None ||
       (panelMade.muted == muted && (wanted == PanelFor::Pause || panelMade.cause == lostTo)))) {
    return;
  }
  panelMade = {wanted, muted, lostTo};
  if (wanted == PanelFor::None) {
    ShowPanel(nullptr, Rect{});
    return;
  }
  panel = wanted == PanelFor::Pause ? PausePanel(muted) : LossPanel(lostTo, muted);
  ShowPanel(&panel.image, panel.at);
}

// Pauses or resumes the timers' clock and sets the title, as the state above asks.
void Settle() {
  const bool hold = pausedByKey || (settings.pauseUnfocused && unfocused);
  if (hold != clockHeld) {
    clockHeld = hold;
    const Millis now = MonotonicMillis();
    if (hold) {
      PauseTimerClock(now);
    } else {
      ResumeTimerClock(now);
      ForgetPresses();  // what was struck while paused is not play
    }
    PauseSound(hold);
  }
  std::string wanted = clockHeld ? kPausedTitle : lost ? kLostTitle : kTitle;
  if (muted) wanted += kMutedSuffix;
  if (wanted != title && !closed) {
    title = wanted;
    SetWindowTitle(title.c_str());
  }
  if (!closed) ShowPanelAsTheStateSays();
}

// The window's part of a new game: as at the start, the clock running again.
void StartOver() {
  StopTimer(Timer1);
  StopTimer(Timer2);
  ForgetPresses();
  StopWave();
  lost = false;
  pausedByKey = false;
  holdAfterFirstTick = false;
  Settle();
  platform::StartTimer(main, MonotonicMillis());
}

enum class Command { NewGame, Pause, FullScreen, Mute, Quit };

// Letters by the layout, as the platform reports them. P is the pause alone or with Shift, not
// as part of another program's shortcut.
std::optional<Command> CommandOf(const KeyStroke& stroke) {
  switch (stroke.key) {
    case Key::F2:
      return Command::NewGame;
    case Key::Pause:
      return Command::Pause;
    case Key::P:
      if (!stroke.ctrl && !stroke.alt) return Command::Pause;
      return std::nullopt;
    case Key::F11:
      return Command::FullScreen;
    case Key::Return:
    case Key::KeypadEnter:
      if (stroke.alt) return Command::FullScreen;
      return std::nullopt;
    case Key::Q:
      if (stroke.ctrl) return Command::Quit;
      return std::nullopt;
    case Key::M:
      if (!stroke.ctrl && !stroke.alt) return Command::Mute;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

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
  pBufferDrawing = DrawState{};
  pBufferDrawing.fontName = "Arial";
  pBufferDrawing.fontWeight = 700;
  pBufferDrawing.fontSize = 6;
  // One drawing unit is 16.124987 x 15.409079 twips, at 15 twips to the pixel.
  pBufferDrawing.scaleX = 16.124987 / 15.0;
  pBufferDrawing.scaleY = 15.409079 / 15.0;

  for (int slot = 0; slot < kSpriteSlots; ++slot) {
    pMask[slot] = Surface{};
    pMask[slot].growsToPicture = true;
    pPicture[slot] = Surface{};
    pPicture[slot].growsToPicture = true;
  }

  DeleteAllTimers();
  const Millis now = MonotonicMillis();
  SetTimerPace(settings.speed, now);
  main = CreateTimer(10, true, now);
  Timer1 = CreateTimer(1000, false, now);
  Timer2 = CreateTimer(500, false, now);

  closed = false;
  lost = false;
  pausedByKey = false;
  unfocused = false;
  holdAfterFirstTick = settings.paused;
  clockHeld = false;
  muted = settings.mute;
  MuteSound(muted);
  lostTo = Loss::WaterOut;
  panelMade.kind = PanelFor::None;
  title = kTitle;
  if (muted) title += kMutedSuffix;
  ++surfacesMade;
}

unsigned SurfacesMade() { return surfacesMade; }

void Configure(const Settings& wanted) {
  settings = wanted;
  SetProgramNames(kProgramName, kTitle);
}

Event TickOf(TimerId timer) {
  if (timer == main) return Event::MainTick;
  return timer == Timer1 ? Event::Timer1Tick : Event::Timer2Tick;
}

void StartTimer(TimerId timer) { platform::StartTimer(timer, MonotonicMillis()); }

void ShowDisplay(const std::vector<Rect>& changed) {
  ShowFrame(pShow.image, pBuffer.image, pShow.area, changed);
}

void Close() {
  if (closed) return;
  closed = true;
  StopAllTimers();
  CloseGameWindow();
  ShutdownSound();  // after the window: with no sound card it may wait on SDL for a moment
}

bool Closed() { return closed; }

void GameLost() {
  if (lost) return;
  lost = true;
  Settle();
}

void LostTo(Loss cause) { lostTo = cause; }

std::optional<Loss> LossCause() { return lost ? std::optional<Loss>(lostTo) : std::nullopt; }

void ToggleMute() {
  muted = !muted;
  settings.mute = muted;
  MuteSound(muted);
  Settle();
}

bool Muted() { return muted; }

void TogglePause() {
  pausedByKey = !pausedByKey;
  holdAfterFirstTick = false;
  Settle();
}

bool Paused() { return clockHeld; }

namespace {

std::optional<Event> Obey(Command command) {
  switch (command) {
    case Command::NewGame:
      StartOver();
      return Event::NewGame;
    case Command::Pause:
      TogglePause();
      return std::nullopt;
    case Command::FullScreen:
      settings.fullscreen = !FullScreen();
      SetFullScreen(settings.fullscreen);
      ShowPanelAsTheStateSays();
      return Event::SettingChanged;
    case Command::Mute:
      ToggleMute();
      return Event::SettingChanged;
    case Command::Quit:
      Close();
      return Event::Closed;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Event> Answer(const platform::Event& event) {
  switch (event.kind) {
    case EventKind::TimerTick: {
      const Event tick = TickOf(event.timer);
      mainTicked = mainTicked || tick == Event::MainTick;
      if (tick == Event::MainTick && holdAfterFirstTick) {
        // The first frame is drawn by this tick; the game then waits for P.
        holdAfterFirstTick = false;
        pausedByKey = true;
        Settle();
      }
      return tick;
    }
    case EventKind::Close:
      Close();
      return Event::Closed;
    case EventKind::KeyDown:
      if (const std::optional<Command> command = CommandOf(event.key)) return Obey(*command);
      return std::nullopt;
    case EventKind::FocusLost:
    case EventKind::FocusGained:
      unfocused = event.kind == EventKind::FocusLost;
      Settle();
      return std::nullopt;
    case EventKind::ManagerFullScreen:
      // The window manager's own full screen, followed as if the player had pressed F11, so
      // that the picture is scaled to the screen rather than left in a corner.
      if (event.on != FullScreen()) SetFullScreen(event.on);
      ShowPanelAsTheStateSays();
      return std::nullopt;
  }
  return std::nullopt;
}

Event NextEvent() {
  if (closed) return Event::Closed;
  switch (stage) {
    case Stage::Unopened: {
      Create();
      const std::string icon = ProgramFolder() + "/icon/kiuvola2004-32.bmp";
      const MadeWindow made =
          CreateGameWindow(NewWindow{title.c_str(), kClientWidth, kClientHeight, icon.c_str(),
                                     settings.scale, settings.fullscreen, settings.integerScale});
      if (made.scale < settings.scale) {
        std::fprintf(stderr,
                     "%s: a window at scale %d does not fit the screen's work area of %d x %d; "
                     "it opens at scale %d\n",
                     kProgramName, settings.scale, made.areaWidth, made.areaHeight, made.scale);
      }
      stage = Stage::Loaded;
      return Event::Load;  // a picture that cannot be read ends the program here, unseen
    }
    case Stage::Loaded:
      ShowGameWindow();  // its first frame comes with the first tick
      stage = Stage::Running;
      break;
    case Stage::Running:
      // The sound is made ready once the first tick has run: that tick can play none (the heat
      // starts in range, the bucket full), and the first frame need not wait for the device.
      if (mainTicked && !soundReady) {
        InitSound();
        soundReady = true;
      }
      break;
  }
  for (;;) {
    if (closed) return Event::Closed;
    if (const std::optional<Event> event = Answer(WaitEvent())) return *event;
  }
}

}  // namespace kv::fGame
