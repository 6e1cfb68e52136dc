#include "play/status.h"

#include <span>

#include "play/texts.h"

namespace kv::play {

namespace {

using fGame::LineStyle;
using fGame::PanelLine;

std::string operator+(std::string a, std::string_view b) { return a.append(b); }

std::string_view CauseText(mGame::Loss cause) {
  switch (cause) {
    case mGame::Loss::TooHot:
      return text::kTooHot;
    case mGame::Loss::TooCold:
      return text::kTooCold;
    case mGame::Loss::WaterOut:
      return text::kWaterOut;
  }
  return text::kWaterOut;
}

// "N pistettä", then the best at its speed or a new record, where the table took the game.
std::string ScoreText(const Status& status) {
  std::string out = std::to_string(status.total) + text::kPoints;
  if (status.best) {
    out = out + ", " +
          (status.record ? std::string(text::kRecord)
                         : std::string(text::kBest) + std::to_string(*status.best));
  }
  return out;
}

}  // namespace

std::string TitleOf(const Status& status) {
  std::string title(text::kTitle);
  switch (status.state) {
    case State::Paused:
    case State::Unfocused:
    case State::ReplayPaused:  // its panel says that it is the replay
      title = title + text::kPaused;
      break;
    case State::Replaying:
      title = title + text::kReplay;
      break;
    case State::ReplayEnded:
      title = title + text::kReplayEnded;
      break;
    case State::Lost:
      title = title + text::kLost + ": " + ScoreText(status) + text::kNewGameAfter;
      break;
    default:
      break;
  }
  return status.muted ? title + text::kMuted : title;
}

std::vector<PanelLine> PanelOf(const Status& status) {
  std::vector<PanelLine> lines;
  if (Held(status.state)) {
    const bool replay = status.state == State::ReplayPaused;
    lines.push_back({LineStyle::Heading,
                     std::string(replay ? text::kReplayPauseHeading : text::kPauseHeading),
                     {}});
    for (const text::KeyText& key : replay ? std::span<const text::KeyText>(text::kReplayKeys)
                                           : std::span<const text::KeyText>(text::kPlayKeys))
      lines.push_back({LineStyle::Key, std::string(key.key), std::string(key.does)});
    lines.push_back({LineStyle::Prompt, std::string(text::kGoOn), {}});
  } else if (status.cause && status.fullScreen &&
             (status.state == State::Lost || status.state == State::Replaying ||
              status.state == State::ReplayEnded)) {
    lines.push_back({LineStyle::Heading, std::string(text::kLostHeading), {}});
    lines.push_back({LineStyle::Cause, std::string(CauseText(*status.cause)), {}});
    if (status.state == State::Lost) {
      // The game's total, named as such: the readout beside it shows the level's own points.
      lines.push_back({LineStyle::Detail, std::string(text::kTotal) + ScoreText(status), {}});
      lines.push_back({LineStyle::Prompt, std::string(text::kNewGame), {}});
    }
  } else {
    return lines;
  }
  if (status.muted) lines.push_back({LineStyle::Note, std::string(text::kSoundOff), {}});
  return lines;
}

}  // namespace kv::play
