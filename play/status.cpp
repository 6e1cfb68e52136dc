#include "play/status.h"

#include <span>

#include "language/language.h"
#include "language/texts.h"

namespace kv::play {

namespace {

using fGame::LineStyle;
using fGame::PanelLine;

using language::Format;
using language::GameText;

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

// The game's total, then the best at its speed or a new record where the table took the game.
std::string ScoreText(const Status& status) {
  if (!status.best) return Format(GameText(texts::kScore), status.total);
  if (status.record) return Format(GameText(texts::kScoreRecord), status.total);
  return Format(GameText(texts::kScoreBest), status.total, *status.best);
}

std::string LostTitle(const Status& status) {
  if (!status.best) return Format(GameText(texts::kLostTitlePoints), status.total);
  if (status.record) return Format(GameText(texts::kLostTitleRecord), status.total);
  return Format(GameText(texts::kLostTitleBest), status.total, *status.best);
}

void Keys(std::vector<PanelLine>& lines, std::span<const texts::Key> keys) {
  for (const texts::Key& key : keys)
    lines.push_back({LineStyle::Key, GameText(key.key), GameText(key.meaning)});
}

}  // namespace

std::string TitleOf(const Status& status) {
  std::string title;
  switch (status.state) {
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
  if (Held(status.state)) {
    const bool replay = status.state == State::ReplayPaused;
    lines.push_back(
        {LineStyle::Heading, GameText(replay ? texts::kReplayPaused : texts::kPaused), {}});
    if (replay) {
      Keys(lines, texts::kReplayKeys);
    } else {
      Keys(lines, texts::kKeys);
    }
    lines.push_back({LineStyle::Prompt, GameText(texts::kPressToResume), {}});
  } else if (status.cause && status.fullScreen &&
             (status.state == State::Lost || status.state == State::Replaying ||
              status.state == State::ReplayEnded)) {
    lines.push_back({LineStyle::Heading, GameText(texts::kGameOver), {}});
    lines.push_back({LineStyle::Cause, GameText(CauseText(*status.cause)), {}});
    if (status.state == State::Lost) {
      // The game's total, named as such: the readout beside it shows the level's own points.
      lines.push_back({LineStyle::Detail,
                       std::string(GameText(texts::kGameTotal)) + ": " + ScoreText(status),
                       {}});
      lines.push_back({LineStyle::Prompt, GameText(texts::kPressForNewGame), {}});
    }
  } else {
    return lines;
  }
  if (status.muted) lines.push_back({LineStyle::Note, GameText(texts::kMuted), {}});
  return lines;
}

}  // namespace kv::play
