#include "play/play.h"

#include <cstdint>
#include <cstdio>

#include "game/game.h"
#include "game/score.h"
#include "language/texts.h"
#include "platform/input.h"
#include "platform/pad.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "play/demo.h"
#include "play/life.h"
#include "play/pad.h"

namespace kv::play {

using platform::Key;
using platform::KeyStroke;

namespace {

constexpr const char* kProgramName = "kiuvola2004";  // the executable's, which begins its lines
constexpr const char* kAppId = "fi.kiuvola.Kiuvola2004";  // the desktop entry's id

Setup chosen;
Keep keep = nullptr;
State state = State::Playing;
std::uint64_t ticksRun = 0;  // main ticks run since the start

// The timers' clock and the sound stand still in a held state, and go on again outside one.
void Hold(bool hold) {
  demo::Note(hold ? demo::DemoKind::Pause : demo::DemoKind::Resume);
  const platform::Millis now = platform::MonotonicMillis();
  if (hold) {
    platform::DropTakenTick();  // a pause struck, or a focus lost, before a tick comes first
    platform::PauseTimerClock(now);
  } else {
    platform::ResumeTimerClock(now);
    platform::ForgetPresses();  // what was struck while paused is not play
  }
  platform::PauseSound(hold);
}

void CloseAll() {
  platform::StopPads();
  fGame::CloseWindow();
  // After the window: with no sound card it may wait on SDL for a moment (a buffer's length),
  // which a signal's end does not: the program ends at once.
  if (platform::StopSignal() == 0) platform::ShutdownSound();
  platform::CloseRecording();
}

// The keys that command the game's life rather than play it: F2 a new game, P or Pause the pause,
// F11 or Alt+Enter full screen, M the sound, Ctrl+Q the way out; in a replay Escape too, which the
// game would have read. Letters by the layout, as the platform reports them; P and M alone or with
// Shift, not as part of another program's shortcut.
std::optional<Command> CommandOf(const KeyStroke& stroke) {
  const bool plain = !stroke.ctrl && !stroke.alt;
  switch (stroke.key) {
    case Key::F2:
      return Command::NewGame;
    case Key::Pause:
      return Command::Pause;
    case Key::P:
      return plain ? std::optional(Command::Pause) : std::nullopt;
    case Key::F11:
      return Command::FullScreen;
    case Key::Return:
    case Key::KeypadEnter:
      return stroke.alt ? std::optional(Command::FullScreen) : std::nullopt;
    case Key::Q:
      return stroke.ctrl ? std::optional(Command::Quit) : std::nullopt;
    case Key::M:
      return plain ? std::optional(Command::Mute) : std::nullopt;
    case Key::Escape:
      return demo::Replaying() ? std::optional(Command::Quit) : std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace

void Show() {
  const Status status = StatusNow();
  fGame::SetTitle(TitleOf(status));
  fGame::ShowPanel(PanelOf(status), PlaceOf(status));
}

void StartOver() {
  platform::StopTimer(fGame::Timer1);
  platform::StopTimer(fGame::Timer2);
  platform::ForgetPresses();
  platform::StopWave();
  demo::Note(demo::DemoKind::NewGame);
  demo::BeginGame(chosen.speed);
  standing::Begin(chosen.speed);
  platform::SetTimerResting(fGame::main, false);
  platform::SetTimerResting(fGame::Timer2, false);
}

std::optional<fGame::Event> Obey(Command command) {
  const Step step = Next(state, command);
  if (step.next == state && step.action == Action::None) return std::nullopt;
  const State was = state;
  state = step.next;
  std::optional<fGame::Event> run;
  switch (step.action) {
    case Action::None:
      break;
    case Action::StartOver:
      StartOver();
      run = fGame::Event::NewGame;
      break;
    case Action::ToggleFullScreen:
      chosen.fullscreen = !fGame::FullScreen();
      fGame::SetFullScreen(chosen.fullscreen);
      if (keep) keep(chosen);
      break;
    case Action::ToggleMute:
      chosen.mute = !chosen.mute;
      platform::MuteSound(chosen.mute);
      if (keep) keep(chosen);
      break;
    case Action::EnterScore:
      standing::Enter(chosen.speed);
      break;
    case Action::EndReplay:
      replay::End();
      break;
    case Action::Close:
      if (was == State::Replaying) replay::Stopped();
      CloseAll();
      run = fGame::Event::Closed;
      break;
  }
  if (Held(was) != Held(state) && state != State::Closed) Hold(Held(state));
  if (step.action == Action::StartOver) fGame::StartTimer(fGame::main);
  if (state != State::Closed) Show();
  return run;
}

void Start(const Setup& setup, Keep keepChanges) {
  chosen = setup;
  keep = keepChanges;
  state = demo::Replaying() ? State::Replaying : setup.paused ? State::Opening : State::Playing;
  standing::Begin(setup.speed);
  ticksRun = 0;
  replay::Reset();
  pads::Reset(setup.padLayout);
  fGame::Configure({.program = kProgramName,
                    .title = texts::kTitle,
                    .appId = kAppId,
                    .scale = setup.scale,
                    .speed = setup.speed,
                    .fullscreen = setup.fullscreen,
                    .integerScale = setup.integerScale,
                    .framesRest = !demo::Replaying()});
  fGame::Drive({.between = Between,
                .answer = Answer,
                .tickSeed = demo::TickSeed,
                .keyAnswer = demo::KeyAnswer});
  fGame::Create();
  demo::BeginGame(setup.speed);
  platform::PauseSound(false);
  platform::MuteSound(chosen.mute);
  Show();
}

bool Handle(fGame::Event event) {
  const bool wasLost = mGame::ScoreFixed();
  if (!mGame::Run(event)) return false;
  if (event == fGame::Event::main) {
    // The sound is made ready once the first tick has run: that tick can play none (the heat
    // starts in range, the bucket full), and the first frame need not wait for the device. A
    // timed replay is silent.
    if (++ticksRun == 1 && demo::CurrentMode() != demo::Mode::Time) platform::InitSound();
    // The pads too, once the first frame is on screen: opening them takes a moment.
    if (ticksRun == 1 && chosen.pad) platform::StartPads();
    Obey(Command::FirstTick);
  }
  if (!wasLost && mGame::ScoreFixed()) {
    Obey(Command::GameLost);
    Show();  // a replay's loss too, for its panel in full screen
  }
  if (event == fGame::Event::NewGame) Show();  // the last game's loss is gone
  if (fGame::TakeCloseAsked()) Obey(Command::Escape);
  return !fGame::Closed();
}

void Run(const Setup& setup, Keep keepChanges) {
  Start(setup, keepChanges);
  while (Handle(fGame::NextEvent())) {
  }
}

std::optional<fGame::Event> Answer(const platform::Event& event) {
  switch (event.kind) {
    case platform::EventKind::TimerTick: {
      const fGame::Event tick = fGame::TickOf(event.timer);
      if (demo::Replaying()) {
        // The side timers' ticks are the demo's, as are the game's keys.
        if (tick != fGame::Event::main || state == State::ReplayEnded) return std::nullopt;
        replay::LetThrough();
        return Replayed();
      }
      if (tick != fGame::Event::main) {
        demo::Note(tick == fGame::Event::Timer1 ? demo::DemoKind::SteamTick
                                                : demo::DemoKind::WhiskTick);
      }
      return tick;
    }
    case platform::EventKind::Close:
      return Obey(Command::Quit);
    case platform::EventKind::KeyDown: {
      const std::optional<Command> command = CommandOf(event.key);
      if (!command) return std::nullopt;
      // A command struck before a tick comes first: a new game, a pause or the end drops it.
      if (*command != Command::FullScreen) platform::DropTakenTick();
      return Obey(*command);
    }
    case platform::EventKind::FocusLost:
    case platform::EventKind::FocusGained:
      event.kind == platform::EventKind::FocusLost ? pads::FocusLost() : pads::FocusGained();
      if (!chosen.pauseUnfocused) return std::nullopt;
      return Obey(event.kind == platform::EventKind::FocusLost ? Command::FocusLost
                                                               : Command::FocusGained);
    case platform::EventKind::ManagerFullScreen:
      // The window manager's own full screen, followed as if the player had pressed F11, so
      // that the picture is scaled to the screen rather than left in a corner.
      if (event.on != fGame::FullScreen()) fGame::SetFullScreen(event.on);
      Show();
      return std::nullopt;
    case platform::EventKind::PadAdded:
    case platform::EventKind::PadRemoved:
    case platform::EventKind::PadButton:
    case platform::EventKind::Woken:
      return AnswerPad(event);
  }
  return std::nullopt;
}

std::optional<fGame::Event> Between() {
  if (demo::CurrentMode() == demo::Mode::Time) return replay::Timed();
  // At rest the sound closes once quiet, and it is ready again before the next tick that could
  // play.
  if (ticksRun > 0) {
    if (Resting()) {
      platform::RestSound();
    } else {
      platform::WakeSound();
    }
  }
  return Replayed();
}

State Now() { return state; }

const Setup& Chosen() { return chosen; }

bool Resting() { return Held(state) || state == State::Lost; }

}  // namespace kv::play
