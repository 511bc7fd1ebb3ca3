/*
 * Applies the rules on top of a TTetrisBoard: each timer event ticks the board, scores, counts
 * lines, raises the level from a table and adds obstacles from level 6. Changes reach the window
 * only through hooks: timer after timer_enabled_ or timer_interval_ change, figures after shown_
 * is refreshed, message for texts.
 */
#include "tools/tetris/tetris_game.h"

#include <array>

namespace hv {

namespace {

// One step of the level table: from level `index` the line total `lines` leads to level
// index + 1 with this timer interval.
struct LevelStep {
  int lines;
  int interval_ms;
};

// Indexed by the level being left: at level 0 a line total of 8 gives level 1 at 800 ms; level 9
// has no row, so it stays.
constexpr std::array<LevelStep, 9> kLevelSteps = {{
    {8, 800},
    {20, 650},
    {33, 500},
    {44, 350},
    {55, 200},
    {66, 150},
    {80, 150},
    {100, 150},
    {120, 150},
}};

constexpr int kStartInterval = 1000;

}  // namespace

void TTetrisGame::Message(const std::string& text) {
  if (message_hook_) message_hook_(text);
}

void TTetrisGame::StartTimer() {
  timer_enabled_ = true;
  if (timer_hook_) timer_hook_();
}

void TTetrisGame::StopTimer() {
  timer_enabled_ = false;
  if (timer_hook_) timer_hook_();
}

void TTetrisGame::FiguresChanged() {
  if (figures_hook_) figures_hook_();
}

void TTetrisGame::NewGame() {
  board_.SetScreenNumber(0);
  score_ = 0;
  level_ = 0;
  line_total_ = 0;
  shown_ = TFigures{};
  FiguresChanged();
  board_.NewGame();
  // Set before StartTimer so its hook hands the window 1000 ms.
  timer_interval_ = kStartInterval;
  StartTimer();
}

void TTetrisGame::TimerEvent() {
  const int result = board_.Tick();
  if (result == 1) {
    // FreeLines' count plus 4 per deleted row times level + 1, at the level before LevelTest: 3
    // rows at level 2 add 3 x 4 x 3 = 36.
    score_ += board_.FreeLines(false);
    shown_.pieces = board_.NumberOfPieces();
    shown_.deleted = board_.LastDeletedLine();
    const int deleted = board_.LastDeletedLine();
    score_ += deleted * 4 * (level_ + 1);
    line_total_ += deleted;
    LevelTest(level_);
    if (level_ > 5) ObstacleStep();
  } else if (result == 2) {
    StopTimer();
    Message(kMsgYouLose);
  }
  shown_.score = score_;
  FiguresChanged();
}

void TTetrisGame::LevelTest(int level_before) {
  // At most one level per call, so a total past two thresholds climbs one level per landing; the
  // timer is off and the new interval pushed before the message goes out.
  if (level_before < 0 || level_before >= static_cast<int>(kLevelSteps.size())) return;
  const LevelStep& step = kLevelSteps[static_cast<size_t>(level_before)];
  if (line_total_ < step.lines) return;
  const int new_level = level_before + 1;
  StopTimer();
  timer_interval_ = step.interval_ms;
  if (timer_hook_) timer_hook_();
  Message(kMsgChangingLevel + std::to_string(board_.FreeLines(true)));
  board_.SetScreenNumber(new_level <= 5 ? new_level : 0);
  StartTimer();
  level_ = new_level;
  shown_.level = level_;
  FiguresChanged();
}

void TTetrisGame::ObstacleStep() {
  // A smaller a makes obstacles likelier; a draw up to a / 2 (15 when a is 30) drops grey at row
  // -1.
  const int a = line_total_ < 80 ? 30 : line_total_ < 105 ? 20 : line_total_ < 120 ? 15 : 10;
  const int h = a / 2;
  if (board_.Random(a) <= h) board_.DropBlock(board_.Random(9), -1, kObstacleGrey);
  if (level_ >= 8 && board_.Random(a) == 0) {
    const int hole = board_.Random(9);
    TTetrisColor color;
    color.r = static_cast<std::uint8_t>(55 + board_.Random(200));
    color.g = static_cast<std::uint8_t>(55 + board_.Random(200));
    color.b = static_cast<std::uint8_t>(55 + board_.Random(200));
    board_.PushLine(hole, color);
  }
  if (level_ == 9 && board_.Random(a) <= h)
    board_.DropBlock(board_.Random(9), 1 + board_.Random(19), kObstacleGrey);
}

void TTetrisGame::ButtonClick(int number) {
  switch (number) {
    case kButtonNewGame:
      NewGame();
      break;
    case kButtonLeft:
      board_.MoveLeft();
      break;
    case kButtonRotate:
      board_.RotateRight();
      break;
    case kButtonRight:
      board_.MoveRight();
      break;
    case kButtonDown:
      // The shown score catches up only at the next timer event.
      score_ += board_.Drop();
      break;
    default:
      break;
  }
}

}  // namespace hv
