// What the player has beside the rules, continued: the sound muted and held by a pause, the
// loss's cause kept for the full-screen panel, and F11 and M handed on to be kept.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/harness.h"
#include "play/play.h"
#include "window/fgame.h"

namespace kv::test {
namespace {

const std::string kMuted = " (\u00e4\u00e4net pois)";
const std::string kTitle = "Kiuvola 2004";
// A lost game's title, whatever its points and best say, and with the sound off or on.
bool LostTitle(const std::string& title, bool muted) {
  const std::string head = "Kiuvola 2004 \u2013 peli p\u00e4\u00e4ttyi: ";
  const std::string tail = std::string(" (F2: uusi peli)") + (muted ? kMuted : "");
  return title.rfind(head, 0) == 0 && title.size() > head.size() + tail.size() &&
         title.compare(title.size() - tail.size(), tail.size(), tail) == 0;
}
const std::string kPausedTitle = "Kiuvola 2004 \u2013 tauko (P)";

using ComfortTest = SaunaTest;

TEST_F(ComfortTest, MuteSilencesTheSoundAndTheTitleSaysSoInEveryState) {
  EXPECT_FALSE(fake::os.soundMuted);
  EXPECT_EQ(fake::os.title, kTitle);
  Tick(3);
  Send(EventKind::Mute);
  EXPECT_TRUE(play::Chosen().mute) << "the choice is there to be kept";
  EXPECT_TRUE(fake::os.soundMuted);
  EXPECT_EQ(fake::os.title, kTitle + kMuted);
  Send(EventKind::Pause);
  EXPECT_EQ(fake::os.title, kPausedTitle + kMuted);
  Send(EventKind::Pause);
  EXPECT_EQ(fake::os.title, kTitle + kMuted);

  // Muted, the rules' calls still start: only the device plays them unheard.
  state.Temperature = 50;
  Tick();
  ASSERT_EQ(state.Playing, False);
  EXPECT_EQ(fake::os.played.back(), folder + "/sounds/tannehan_jaatuu.WAV");
  EXPECT_TRUE(LostTitle(fake::os.title, true)) << fake::os.title;
  Send(EventKind::Mute);
  EXPECT_FALSE(fake::os.soundMuted);
  EXPECT_FALSE(play::Chosen().mute);
  EXPECT_TRUE(LostTitle(fake::os.title, false)) << fake::os.title;
  // A new game keeps the player's choice.
  Send(EventKind::Mute);
  Send(EventKind::NewGame);
  EXPECT_TRUE(fake::os.soundMuted);
  EXPECT_EQ(fake::os.title, kTitle + kMuted);
}

TEST_F(ComfortTest, MuteFromTheStartIsInTheFirstTitle) {
  settings.mute = true;
  Boot();
  EXPECT_TRUE(fake::os.soundMuted);
  EXPECT_TRUE(play::Chosen().mute);
  EXPECT_EQ(fGame::NextEvent(), fGame::Event::Load);
  EXPECT_EQ(fake::os.title, kTitle + kMuted) << "the window opens with it";
}

TEST_F(ComfortTest, EveryPauseHoldsTheSoundAndGoingOnResumesIt) {
  struct Way {
    const char* name;
    std::function<void()> pause, resume;
  };
  const Way ways[] = {
      {"P", [this] { Send(EventKind::Pause); }, [this] { Send(EventKind::Pause); }},
      {"P, then F2", [this] { Send(EventKind::Pause); }, [this] { Send(EventKind::NewGame); }},
      {"the focus, with --pause-unfocused", [this] { Send(EventKind::FocusLost); },
       [this] { Send(EventKind::FocusGained); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    settings.pauseUnfocused = true;
    Boot();
    Tick(3);
    EXPECT_FALSE(fake::os.soundPaused);
    way.pause();
    EXPECT_TRUE(fake::os.soundPaused);
    way.resume();
    EXPECT_FALSE(fake::os.soundPaused);
  }
  // Without --pause-unfocused the focus holds nothing, the sound included.
  settings.pauseUnfocused = false;
  Boot();
  Tick(3);
  Send(EventKind::FocusLost);
  EXPECT_FALSE(fake::os.soundPaused);
  // --paused holds it from the first frame on.
  settings.paused = true;
  Boot();
  Tick(1);
  EXPECT_TRUE(Paused());
  EXPECT_TRUE(fake::os.soundPaused);
}

TEST_F(ComfortTest, TheLossKeepsItsCauseUntilANewGame) {
  struct Case {
    const char* name;
    std::function<void()> cause;
    mGame::Loss expected;
  };
  const Case cases[] = {
      {"too cold", [this] { state.Temperature = 59; }, mGame::Loss::TooCold},
      {"too hot", [this] { state.Temperature = 111; }, mGame::Loss::TooHot},
      {"a throw from an empty bucket",
       [this] {
         state.Water = 0;
         Hold(GameKey::Space);
       },
       mGame::Loss::WaterOut},
      // Both in one tick: the empty bucket is heard last, and it is the one told.
      {"too hot, then a throw from an empty bucket",
       [this] {
         state.Temperature = 111;
         state.Water = 0;
         Hold(GameKey::Space);
       },
       mGame::Loss::WaterOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boot();
    Tick(3);
    EXPECT_EQ(mGame::LossCause(), std::nullopt);
    c.cause();
    Tick();
    ASSERT_EQ(state.Playing, False);
    EXPECT_EQ(mGame::LossCause(), c.expected);
    Release(GameKey::Space);
    Tick(5);
    EXPECT_EQ(mGame::LossCause(), c.expected);
    Send(EventKind::NewGame);
    EXPECT_EQ(mGame::LossCause(), std::nullopt);
  }
}

// What F11 and M hand on to be kept: the choices after each change, once each.
std::vector<play::Setup> handedOn;
void KeepIt(const play::Setup& now) { handedOn.push_back(now); }

TEST_F(ComfortTest, FullScreenAndMuteAreHandedOnToBeKept) {
  handedOn.clear();
  play::Start(settings, KeepIt);
  mGame::StartGame();
  Tick(3);
  Send(EventKind::ToggleFullScreen);
  EXPECT_TRUE(fake::os.fullScreen);
  ASSERT_EQ(handedOn.size(), 1u);
  EXPECT_TRUE(handedOn.back().fullscreen);
  Send(EventKind::ToggleFullScreen);
  Send(EventKind::Mute);
  Send(EventKind::Pause);  // nothing to keep
  ASSERT_EQ(handedOn.size(), 3u);
  EXPECT_FALSE(handedOn[1].fullscreen);
  EXPECT_FALSE(handedOn[2].fullscreen);
  EXPECT_TRUE(handedOn[2].mute);
}

// Whether the window has a panel over the frame now.
bool PanelShown() { return !fake::os.panel.Empty(); }

TEST_F(ComfortTest, APauseShowsItsPanelAndALossItsOwn) {
  Tick(3);
  const platform::Image buffer = fGame::pBuffer.image;
  EXPECT_FALSE(PanelShown());
  Send(EventKind::Pause);
  ASSERT_TRUE(PanelShown());
  const platform::Image pause = fake::os.panel;
  EXPECT_EQ(fake::os.panelAt.width, pause.width);
  Send(EventKind::Mute);
  EXPECT_GT(fake::os.panel.height, pause.height) << "muted, the panel says so";
  Send(EventKind::Mute);
  EXPECT_EQ(fake::os.panel.pixels, pause.pixels);
  EXPECT_EQ(fGame::pBuffer.image.pixels, buffer.pixels) << "the panel went into the back buffer";
  Send(EventKind::Pause);
  EXPECT_FALSE(PanelShown());

  // Lost in a window: a panel above the rules' bottom band, so that the gauge, the bucket and
  // the readouts stay in view; in full screen the same panel, placed alike.
  state.Temperature = 50;
  Tick();
  ASSERT_EQ(state.Playing, False);
  Tick(3);
  ASSERT_TRUE(PanelShown());
  EXPECT_NE(fake::os.panel.pixels, pause.pixels);
  EXPECT_LE(fake::os.panelAt.y + fake::os.panelAt.height, fGame::kBandTop);
  EXPECT_GE(fake::os.panelAt.y, fGame::kShowEdge);
  const platform::Image windowed = fake::os.panel;
  const platform::Rect windowedAt = fake::os.panelAt;
  Send(EventKind::ToggleFullScreen);
  ASSERT_TRUE(PanelShown());
  EXPECT_EQ(fake::os.panel.pixels, windowed.pixels);
  EXPECT_EQ(fake::os.panelAt.y, windowedAt.y);
  const platform::Image loss = fake::os.panel;
  const int shown = fake::os.panelsShown;
  Send(EventKind::Pause);  // after a loss P has nothing to hold: the loss's panel stays
  EXPECT_EQ(fake::os.panel.pixels, loss.pixels);
  EXPECT_FALSE(Paused());
  Tick(5);
  EXPECT_EQ(fake::os.panelsShown, shown) << "the same panel was drawn again";
  Send(EventKind::NewGame);
  EXPECT_FALSE(PanelShown());
}

// Asked for the bare picture (loss-panel=false, --no-loss-panel), a lost game's window has no
// panel, and its back buffer is the rules' alone; full screen, which has no title, still has its
// panel, the window manager's own full screen as well.
TEST_F(ComfortTest, TheBarePictureOfALossIsTheWindowsOnly) {
  settings.lossPanel = false;
  Boot();
  Tick(3);
  state.Temperature = 50;
  Tick();
  ASSERT_EQ(state.Playing, False);
  Tick(3);
  const platform::Image buffer = fGame::pBuffer.image;
  EXPECT_FALSE(PanelShown());
  Send(EventKind::ToggleFullScreen);
  EXPECT_TRUE(PanelShown());
  EXPECT_EQ(fGame::Answer(platform::Event{platform::EventKind::ManagerFullScreen, -1, {}, false}),
            std::nullopt);
  EXPECT_FALSE(PanelShown());
  EXPECT_EQ(fGame::Answer(platform::Event{platform::EventKind::ManagerFullScreen, -1, {}, true}),
            std::nullopt);
  EXPECT_TRUE(PanelShown());
  EXPECT_EQ(fGame::pBuffer.image.pixels, buffer.pixels) << "the panel went into the back buffer";
  // A pause's panel is not the loss's: it shows in a window all the same.
  Send(EventKind::ToggleFullScreen);
  Send(EventKind::NewGame);
  Send(EventKind::Pause);
  EXPECT_TRUE(PanelShown());
}

}  // namespace
}  // namespace kv::test
