#include "window/fgame.h"

#include <cstdio>
#include <string>
#include <utility>

#include "language/language.h"
#include "platform/input.h"
#include "platform/system.h"
#include "platform/video.h"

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

namespace {

constexpr Colour kButtonFace = 0xC8D0D4;  // the classic grey of a form and its picture boxes

Look look;
Program program;

enum class Stage { Unopened, Loaded, Running, Closed };
Stage stage = Stage::Unopened;
bool closeAsked = false;  // the game's own close, until the program takes it
unsigned surfacesMade = 0;

std::string title;                  // the title the window has, or will open with
std::vector<PanelLine> panelLines;  // the panel over the frame, none when empty
Place panelPlace = Place::Centre;
Panel panel;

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

// Without the program's part: a tick is its timer's event, and the close box closes.
std::optional<Event> AnswerAlone(const platform::Event& event) {
  if (event.kind == EventKind::TimerTick) return TickOf(event.timer);
  if (event.kind == EventKind::Close) {
    CloseWindow();
    return Event::Closed;
  }
  return std::nullopt;
}

void Open() {
  const std::string icon = ProgramFolder() + "/icon/kiuvola2004-32.bmp";
  const MadeWindow made = CreateGameWindow(NewWindow{.title = look.title,
                                                     .width = kClientWidth,
                                                     .height = kClientHeight,
                                                     .iconPath = icon.c_str(),
                                                     .scale = look.scale,
                                                     .fullscreen = look.fullscreen,
                                                     .appId = look.appId,
                                                     .wholeOnly = look.integerScale});
  if (made.scale < look.scale) {
    std::fprintf(stderr,
                 language::CommandText("%s: a window at scale %d does not fit the screen's work "
                                       "area of %d x %d; it opens at scale %d\n"),
                 look.program, look.scale, made.areaWidth, made.areaHeight, made.scale);
  }
  if (title != look.title) SetWindowTitle(title.c_str());  // one given before the window opened
  if (!panelLines.empty()) platform::ShowPanel(&panel.image, panel.at);
}

}  // namespace

void Configure(const Look& wanted) {
  look = wanted;
  SetProgramNames(look.program, look.title);
}

void Drive(const Program& given) { program = given; }

float TickSeed() { return program.tickSeed ? program.tickSeed() : TimeOfDay(); }

bool KeyAnswer(Key key) { return program.keyAnswer ? program.keyAnswer(key) : PollKey(key); }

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
  SetTimerPace(look.speed, now);
  main = CreateTimer(10, true, now);
  Timer1 = CreateTimer(1000, false, now);
  Timer2 = CreateTimer(500, false, now);

  stage = Stage::Unopened;
  closeAsked = false;
  title = look.title;
  panelLines.clear();
  panelPlace = Place::Centre;
  panel = Panel{};
  ++surfacesMade;
}

unsigned SurfacesMade() { return surfacesMade; }

Event TickOf(TimerId timer) {
  if (timer == main) return Event::main;
  return timer == Timer1 ? Event::Timer1 : Event::Timer2;
}

void StartTimer(TimerId timer) { platform::StartTimer(timer, MonotonicMillis()); }

void FrameHolds(bool whiskShown) {
  if (!look.framesRest) return;  // a replay's events come with the clock's main ticks
  SetTimerResting(main, true);
  SetTimerResting(Timer2, !whiskShown);  // hiding a hidden whisk changes nothing
}

void ShowDisplay(const std::vector<Rect>& changed, const Picture& newBackground) {
  ShowFrame(pShow.image, pBuffer.image, pShow.area, changed, newBackground);
}

bool ShowBackdrop(const Backdrop& backdrop) { return platform::ShowBackdrop(pShow.area, backdrop); }

void CatchUpDisplay() { CatchUpFrame(pBuffer.image, pShow.area); }

void SetTitle(const std::string& wanted) {
  if (wanted == title || stage == Stage::Closed) return;
  title = wanted;
  SetWindowTitle(title.c_str());  // nothing before the window opens, which opens with it
}

void ShowPanel(const std::vector<PanelLine>& lines, Place place) {
  if ((lines == panelLines && place == panelPlace) || stage == Stage::Closed) return;
  panelLines = lines;
  panelPlace = place;
  if (lines.empty()) {
    panel = Panel{};
    platform::ShowPanel(nullptr, Rect{});
    return;
  }
  panel = DrawPanel(lines, place);
  platform::ShowPanel(&panel.image, panel.at);
}

void SetFullScreen(bool on) { platform::SetFullScreen(on); }
bool FullScreen() { return platform::FullScreen(); }

void Close() { closeAsked = true; }

bool TakeCloseAsked() { return std::exchange(closeAsked, false); }

void CloseWindow() {
  if (stage == Stage::Closed) return;
  stage = Stage::Closed;
  StopAllTimers();
  CloseGameWindow();
}

bool Closed() { return stage == Stage::Closed; }

std::optional<Event> Answer(const platform::Event& event) {
  // What a kept tick of a held frame changes, the next main tick shows.
  if (event.kind == EventKind::TimerTick && event.timer != main) SetTimerResting(main, false);
  return program.answer ? program.answer(event) : AnswerAlone(event);
}

Event NextEvent() {
  switch (stage) {
    case Stage::Closed:
      return Event::Closed;
    case Stage::Unopened:
      Open();
      stage = Stage::Loaded;
      return Event::Load;  // a picture that cannot be read ends the program here, unseen
    case Stage::Loaded:
      ShowGameWindow();  // its first frame comes with the first tick
      stage = Stage::Running;
      break;
    case Stage::Running:
      break;
  }
  for (;;) {
    if (const std::optional<Event> event = program.between ? program.between() : std::nullopt)
      return *event;
    if (stage == Stage::Closed) return Event::Closed;
    if (const std::optional<Event> answer = Answer(WaitEvent(main))) return *answer;
    if (stage == Stage::Closed) return Event::Closed;
  }
}

}  // namespace kv::fGame
