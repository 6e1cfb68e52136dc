#include "play/status.h"

#include <span>
#include <string_view>
#include <utility>

#include "language/language.h"
#include "language/texts.h"
#include "play/pad.h"

namespace kv::play {

namespace {

using fGame::LineStyle;
using fGame::PanelLine;

using language::Format;
using language::GameText;

PanelLine LineOf(LineStyle style, std::string text, std::string meaning = {}) {
  return PanelLine{style, std::move(text), std::move(meaning), {}};
}

const char* CauseText(mGame::Loss cause) {
  switch (cause) {
    case mGame::Loss::TooHot:
      return texts::kTooHot;
    case mGame::Loss::TooCold:
      return texts::kTooCold;
    case mGame::Loss::WaterOut:
      return texts::kOutOfWater;
  }
  return texts::kOutOfWater;
}

// The pad's button beside a key of the panel's: none for a key with none.
std::string ButtonOf(std::string_view key, const pads::Layout& pad) {
  constexpr std::pair<std::string_view, platform::Key> kGameKeyLines[] = {
      {texts::kKeys[0].key, platform::Key::Space},
      {"I", platform::Key::I},
      {"O", platform::Key::O},
      {"A", platform::Key::A},
      {"S", platform::Key::S}};
  for (const auto& [shown, gameKey] : kGameKeyLines) {
    if (key != shown) continue;
    const std::optional<platform::Button> button = pad[gameKey];
    return button ? pads::ShownName(*button) : "";
  }
  if (key == "F2") return pads::ShownName(platform::Button::Back);
  if (key == "Ctrl+Q") return GameText(texts::kQuitChord);
  return "";
}

std::string LostTitle(const Status& status) {
  if (!status.best) return Format(GameText(texts::kLostTitlePoints), status.total);
  if (status.record) return Format(GameText(texts::kLostTitleRecord), status.total);
  return Format(GameText(texts::kLostTitleBest), status.total, *status.best);
}

// The keys' lines; with a pad, each beside its button: the game's keys as the layout has them,
// F2 beside Back, and Ctrl+Q beside Back and Start held.
void Keys(std::vector<PanelLine>& lines, std::span<const texts::Key> keys,
          const std::optional<pads::Layout>& pad) {
  for (const texts::Key& key : keys) {
    PanelLine line = LineOf(LineStyle::Key, GameText(key.key), GameText(key.meaning));
    if (pad) line.button = ButtonOf(key.key, *pad);
    lines.push_back(std::move(line));
  }
}

// The level's figures, each beside its label: the level, its target and its points, the game's
// total, and the best at its speed where the table could be read (on a loss, a new record said).
void Figures(std::vector<PanelLine>& lines, const Status& status) {
  auto figure = [&](const char* label, std::string value) {
    lines.push_back(LineOf(LineStyle::Figure, GameText(label), std::move(value)));
  };
  figure(texts::kLevel, std::to_string(status.level));
  figure(texts::kTarget, std::to_string(status.target));
  figure(texts::kLevelPoints, std::to_string(status.points));
  figure(texts::kGameTotal, std::to_string(status.total));
  if (status.bestKnown) {
    figure(texts::kBestAtSpeed,
           status.best ? std::to_string(*status.best) : GameText(texts::kNoBestYet));
  }
  if (status.state == State::Lost && status.record)
    lines.push_back(LineOf(LineStyle::Note, GameText(texts::kNewRecord)));
}

// A loss's panel: a live game's in full screen, which has no title, and in a window unless the
// player keeps the bare picture; a replay's in full screen only, so that its last frame in a
// window stays the recorded game's own.
bool LossShown(const Status& status) {
  if (!status.cause) return false;
  if (status.state == State::Lost) return status.fullScreen || status.lossPanel;
  return status.fullScreen &&
         (status.state == State::Replaying || status.state == State::ReplayEnded);
}

}  // namespace

std::string TitleOf(const Status& status) {
  std::string title;
  switch (status.state) {
    case State::Ready:
    case State::Paused:
    case State::Unfocused:
    case State::ReplayPaused:  // its panel says that it is the replay
      title = GameText(texts::kPausedTitle);
      break;
    case State::Replaying:
      title = GameText(texts::kReplayTitle);
      break;
    case State::ReplayEnded:
      title = GameText(texts::kReplayEndedTitle);
      break;
    case State::Lost:
      title = LostTitle(status);
      break;
    default:
      title = texts::kTitle;
      break;
  }
  return status.muted ? title + GameText(texts::kMutedSuffix) : title;
}

std::vector<PanelLine> PanelOf(const Status& status) {
  std::vector<PanelLine> lines;
  if (status.state == State::Ready) {
    lines.push_back(LineOf(LineStyle::Heading, texts::kTitle));
    Keys(lines, texts::kKeys, status.pad);
    lines.push_back(
        LineOf(LineStyle::Detail, Format(GameText(texts::kFirstTarget), status.target)));
    lines.push_back(LineOf(LineStyle::Prompt,
                           GameText(status.pad ? texts::kPressToStartPad : texts::kPressToStart)));
  } else if (Held(status.state)) {
    const bool replay = status.state == State::ReplayPaused;
    lines.push_back(
        LineOf(LineStyle::Heading, GameText(replay ? texts::kReplayPaused : texts::kPaused)));
    Figures(lines, status);
    Keys(lines, replay ? std::span<const texts::Key>(texts::kReplayKeys) : texts::kKeys,
         status.pad);
    lines.push_back(LineOf(LineStyle::Prompt, GameText(status.pad ? texts::kPressToResumePad
                                                                  : texts::kPressToResume)));
  } else if (LossShown(status)) {
    lines.push_back(LineOf(LineStyle::Heading, GameText(texts::kGameOver)));
    lines.push_back(LineOf(LineStyle::Cause, GameText(CauseText(*status.cause))));
    if (status.state == State::Lost) {
      Figures(lines, status);
      lines.push_back(LineOf(LineStyle::Prompt, GameText(texts::kPressForNewGame)));
    }
  } else {
    return lines;
  }
  if (status.muted) lines.push_back(LineOf(LineStyle::Note, GameText(texts::kMuted)));
  return lines;
}

fGame::Place PlaceOf(const Status& status) {
  return Held(status.state) ? fGame::Place::Centre : fGame::Place::AboveBand;
}

}  // namespace kv::play
