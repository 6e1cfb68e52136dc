#include "window/fgame.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/demofile.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "platform/video.h"
#include "window/demo.h"
#include "window/panel.h"
#include "window/scores.h"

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
constexpr const char* kAppId = "fi.kiuvola.Kiuvola2004";  // the desktop entry's id
constexpr const char* kLostTitle = "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi (F2: uusi peli)";
constexpr const char* kPausedTitle = "Kiuvola 2004 \u2013 tauko (P)";
constexpr const char* kMutedSuffix = " (\u00e4\u00e4net pois)";
constexpr const char* kReplayTitle = "Kiuvola 2004 \u2013 toisto";
constexpr const char* kReplayEndedTitle = "Kiuvola 2004 \u2013 toisto p\u00e4\u00e4ttyi";

constexpr Colour kButtonFace = 0xC8D0D4;  // the classic grey of a form and its picture boxes

enum class Stage { Unopened, Loaded, Running };
Stage stage = Stage::Unopened;
bool mainTicked = false;  // the first tick of `main` has run
bool soundReady = false;
bool padsStarted = false;
bool closed = false;
unsigned surfacesMade = 0;

bool lost = false;
bool pausedByKey = false;         // P, or the start with --paused
bool unfocused = false;           // counts only with --pause-unfocused
bool holdAfterFirstTick = false;  // --paused, until the first tick of `main`
bool clockHeld = false;
bool frameHolds = false;     // FrameHolds, until a new game
std::string title = kTitle;  // the title the window has
std::string lostTitle = kLostTitle;
std::string lostScore;  // what the lost title says of the points and the best, for the panel

// A replay: the main ticks of the clock let the demo's events through, up to and including the
// demo's next main tick each.
int ticksLetThrough = 0;
bool replayEnded = false;
bool timing = false;  // a timed replay has started
std::chrono::steady_clock::time_point timedFrom;
std::chrono::steady_clock::time_point lookedAt;
int eventsSinceLook = 0;

bool muted = false;
Loss lostTo = Loss::WaterOut;

// The panel over the frame, drawn for the state it was made for.
enum class PanelFor { None, Pause, Loss };
struct {
  PanelFor kind = PanelFor::None;
  bool muted = false;
  bool pad = false;  // a pad is connected: the pause panel lists its buttons
  Loss cause = Loss::WaterOut;
  std::string score;
} panelMade;
Panel panel;

// A pause shows its panel; a loss shows one only in full screen, where there is no title.
void ShowPanelAsTheStateSays() {
  const PanelFor wanted = clockHeld              ? PanelFor::Pause
                          : lost && FullScreen() ? PanelFor::Loss
                                                 : PanelFor::None;
  const bool pad = pads::Connected();
  if (wanted == panelMade.kind &&
      (wanted == PanelFor::None ||
       (panelMade.muted == muted &&
        (wanted == PanelFor::Pause
             ? panelMade.pad == pad
             : (panelMade.cause == lostTo && panelMade.score == lostScore))))) {
    return;
  }
  panelMade = {wanted, muted, pad, lostTo, lostScore};
  if (wanted == PanelFor::None) {
    ShowPanel(nullptr, Rect{});
    return;
  }
  panel = wanted == PanelFor::Pause ? PausePanel(muted, pad ? &pads::CurrentLayout() : nullptr)
                                    : LossPanel(lostTo, lostScore, muted);
  ShowPanel(&panel.image, panel.at);
}

// Pauses or resumes the timers' clock and sets the title, as the state above asks.
void Settle() {
  const bool hold = pausedByKey || (settings.pauseUnfocused && unfocused);
  if (hold != clockHeld) {
    clockHeld = hold;
    const Millis now = MonotonicMillis();
    demo::Note(hold ? DemoKind::Pause : DemoKind::Resume);
    if (hold) {
      DropTakenTick();  // a pause struck, or a focus lost, before a tick comes first
      PauseTimerClock(now);
    } else {
      ResumeTimerClock(now);
      ForgetPresses();  // what was struck while paused is not play
    }
    PauseSound(hold);
  }
  std::string wanted = clockHeld           ? kPausedTitle
                       : replayEnded       ? kReplayEndedTitle
                       : demo::Replaying() ? kReplayTitle
                       : lost              ? lostTitle
                                           : kTitle;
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
  demo::Note(DemoKind::NewGame);
  demo::BeginGame(settings.speed);
  lost = false;
  frameHolds = false;
  SetTimerResting(main, false);
  SetTimerResting(Timer2, false);
  lostTitle = kLostTitle;
  lostScore.clear();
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
  stage = Stage::Unopened;  // a window made anew (in the tests) opens again on the next event
  demo::BeginGame(settings.speed);
  lost = false;
  frameHolds = false;
  lostTitle = kLostTitle;
  lostScore.clear();
  ticksLetThrough = 0;
  replayEnded = false;
  pausedByKey = false;
  unfocused = false;
  holdAfterFirstTick = settings.paused;
  clockHeld = false;
  muted = settings.mute;
  MuteSound(muted);
  lostTo = Loss::WaterOut;
  panelMade.kind = PanelFor::None;
  pads::Reset(settings.padLayout);
  padsStarted = false;
  title = kTitle;
  if (muted) title += kMutedSuffix;
  if (demo::Replaying()) Settle();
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

void ShowDisplay(const std::vector<Rect>& changed, const Picture& newBackground) {
  ShowFrame(pShow.image, pBuffer.image, pShow.area, changed, newBackground);
}

bool ShowBackdrop(const Backdrop& backdrop) { return platform::ShowBackdrop(pShow.area, backdrop); }

void CatchUpDisplay() { CatchUpFrame(pBuffer.image, pShow.area); }

namespace {

void CloseWindow() {
  if (closed) return;
  closed = true;
  StopAllTimers();
  StopPads();
  padsStarted = false;
  CloseGameWindow();
  // After the window: with no sound card it may wait on SDL for a moment (a buffer's length),
  // which a signal's end does not: the program ends at once.
  if (StopSignal() == 0) ShutdownSound();
  CloseRecording();
}

// The demo has no more events, or the player or a signal stopped a timed one before its end: a
// replay keeps its last frame, a timed one reports what it timed and ends.
void EndReplay(bool cutShort = false) {
  if (replayEnded) return;
  replayEnded = true;
  ticksLetThrough = 0;
  if (demo::CurrentMode() == demo::Mode::Time) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - timedFrom).count();
    const double ticks = static_cast<double>(demo::TicksPlayed());
    std::printf("timedemo: %zu ticks in %.3f s (%.0f ticks/s, %.1f \u00b5s a tick)%s\n",
                demo::TicksPlayed(), seconds, seconds > 0 ? ticks / seconds : 0.0,
                ticks > 0 ? seconds * 1e6 / ticks : 0.0, cutShort ? ", cut short" : "");
    std::fflush(stdout);
    CloseWindow();
    return;
  }
  StopAllTimers();
  Settle();
}

// A timed replay runs with no clock and no waiting: every few events it looks whether a signal,
// the close box or Ctrl+Q asked it to stop, the window's events every few milliseconds.
bool StopAsked() {
  if (StopSignal() != 0) return true;
  if (++eventsSinceLook < 64) return false;
  eventsSinceLook = 0;
  const auto now = std::chrono::steady_clock::now();
  if (now - lookedAt < std::chrono::milliseconds(5)) return false;
  lookedAt = now;
  return QuitAsked();
}

std::optional<Event> EventOf(const DemoEvent& event) {
  switch (event.kind) {
    case DemoKind::MainTick:
      return Event::MainTick;
    case DemoKind::SteamTick:
      return Event::Timer1Tick;
    case DemoKind::WhiskTick:
      return Event::Timer2Tick;
    case DemoKind::NewGame:
      StartOver();
      return Event::NewGame;
    case DemoKind::Pause:
    case DemoKind::Resume:
      return std::nullopt;  // a replay is paced by its ticks: a pause takes no time in it
  }
  return std::nullopt;
}

}  // namespace

// The game's own close, Escape in play: in a replay, the recorded run ended there.
void Close() {
  if (demo::Replaying()) {
    EndReplay();
    return;
  }
  CloseWindow();
}

bool Closed() { return closed; }

std::optional<Event> Replayed() {
  while (ticksLetThrough > 0 && !closed) {
    const std::optional<DemoEvent> next = demo::NextPlayed();
    if (!next) {
      EndReplay();
      return std::nullopt;
    }
    if (next->kind == DemoKind::MainTick) --ticksLetThrough;
    if (const std::optional<Event> event = EventOf(*next)) return event;
  }
  return std::nullopt;
}

void GameOver(std::int32_t points, int level, std::int64_t ticks) {
  if (demo::Replaying()) return;  // a replay never touches the scores
  scores::Game game;
  game.points = points;
  game.level = level;
  game.ticks = ticks;
  game.speed = settings.speed;
  // While another game holds the table's lock, the window keeps answering; closing it gives up.
  const scores::Entry entry = scores::EnterGame(game, demo::GameDemo(), std::time(nullptr), stderr,
                                                [] { return !QuitAsked(); });
  demo::EndGame();
  lostTitle = scores::LostTitle(points, entry);
  // The title's middle, "N pistettä, paras M", for the panel of a loss in full screen.
  const std::string head = "peli p\u00e4\u00e4ttyi: ", tail = " (F2: uusi peli)";
  const std::size_t from = lostTitle.find(head), to = lostTitle.rfind(tail);
  lostScore = from != std::string::npos && to != std::string::npos && to > from + head.size()
                  ? lostTitle.substr(from + head.size(), to - from - head.size())
                  : std::string();
}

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

void FrameHolds(bool whiskShown) {
  if (demo::Replaying()) return;  // a replay's events come with the clock's main ticks
  frameHolds = true;
  SetTimerResting(main, true);
  SetTimerResting(Timer2, !whiskShown);  // hiding a hidden whisk changes nothing
}

bool Resting() { return clockHeld || frameHolds; }

namespace {

std::optional<Event> Obey(Command command) {
  // A command struck before a tick comes first: a new game, a pause or the end drops that tick.
  if (command != Command::FullScreen) DropTakenTick();
  switch (command) {
    case Command::NewGame:
      if (demo::Replaying()) return std::nullopt;  // the demo's new games only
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
      CloseWindow();
      return Event::Closed;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Event> Answer(const platform::Event& event) {
  switch (event.kind) {
    case EventKind::TimerTick: {
      const Event tick = TickOf(event.timer);
      if (demo::Replaying()) {
        // The side timers' ticks are the demo's, as are the game's keys.
        if (tick != Event::MainTick || replayEnded) return std::nullopt;
      } else if (tick != Event::MainTick) {
        demo::Note(tick == Event::Timer1Tick ? DemoKind::SteamTick : DemoKind::WhiskTick);
      }
      mainTicked = mainTicked || tick == Event::MainTick;
      // What a kept tick of a held frame changes, the next main tick shows.
      if (frameHolds && tick != Event::MainTick) SetTimerResting(main, false);
      if (tick == Event::MainTick && holdAfterFirstTick) {
        // The first frame is drawn by this tick; the game then waits for P.
        holdAfterFirstTick = false;
        pausedByKey = true;
        Settle();
      }
      if (demo::Replaying()) {
        ++ticksLetThrough;
        return Replayed();
      }
      return tick;
    }
    case EventKind::Close:
      CloseWindow();
      return Event::Closed;
    case EventKind::KeyDown:
      // A replay answers Escape, which the game would have read, as the way out.
      if (demo::Replaying() && event.key.key == Key::Escape) {
        CloseWindow();
        return Event::Closed;
      }
      if (const std::optional<Command> command = CommandOf(event.key)) return Obey(*command);
      return std::nullopt;
    case EventKind::FocusLost:
    case EventKind::FocusGained:
      unfocused = event.kind == EventKind::FocusLost;
      if (unfocused) {
        pads::FocusLost();
      } else {
        pads::FocusGained();
      }
      Settle();
      return std::nullopt;
    case EventKind::PadAdded:
    case EventKind::PadRemoved:
    case EventKind::PadButton:
    case EventKind::Woken: {
      const std::optional<pads::Command> command = pads::Answer(event, MonotonicMillis());
      if (!closed) ShowPanelAsTheStateSays();  // a pad that came or went, on the pause panel
      if (!command) return std::nullopt;
      return Obey(*command == pads::Command::Pause     ? Command::Pause
                  : *command == pads::Command::NewGame ? Command::NewGame
                                                       : Command::Quit);
    }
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
      const MadeWindow made = CreateGameWindow(
          NewWindow{kTitle, kClientWidth, kClientHeight, icon.c_str(), settings.scale,
                    settings.fullscreen, kAppId, settings.integerScale});
      if (made.scale < settings.scale) {
        std::fprintf(stderr,
                     "%s: a window at scale %d does not fit the screen's work area of %d x %d; "
                     "it opens at scale %d\n",
                     kProgramName, settings.scale, made.areaWidth, made.areaHeight, made.scale);
      }
      if (title != kTitle) SetWindowTitle(title.c_str());  // muted, or a replay's, from the start
      stage = Stage::Loaded;
      return Event::Load;  // a picture that cannot be read ends the program here, unseen
    }
    case Stage::Loaded:
      ShowGameWindow();  // its first frame comes with the first tick
      stage = Stage::Running;
      break;
    case Stage::Running:
      break;
  }
  if (demo::CurrentMode() == demo::Mode::Time) {
    // As fast as it goes, silent: the demo's events one after another, with no clock.
    if (!timing) {
      timing = true;
      timedFrom = std::chrono::steady_clock::now();
    }
    while (!closed) {
      if (StopAsked()) {
        EndReplay(true);
        break;
      }
      const std::optional<DemoEvent> next = demo::NextPlayed();
      if (!next) {
        EndReplay();
        break;
      }
      if (const std::optional<Event> event = EventOf(*next)) return *event;
    }
    return Event::Closed;
  }
  for (;;) {
    if (closed) return Event::Closed;
    // The sound is made ready once the first tick has run: that tick can play none (the heat
    // starts in range, the bucket full), and the first frame need not wait for the device. At
    // rest it closes once quiet, and it is ready again before the next tick that could play.
    if (mainTicked) {
      if (!soundReady) InitSound();
      soundReady = true;
      // The pads too, once the first frame is on screen: opening them takes a moment.
      if (settings.pad && !padsStarted) StartPads();
      padsStarted = true;
      if (Resting()) {
        RestSound();
      } else {
        WakeSound();
      }
    }
    if (const std::optional<Event> event = Replayed()) return *event;
    if (const std::optional<Event> event = Answer(WaitEvent(main))) return *event;
  }
}

}  // namespace kv::fGame
