// The rules of the game window, without the window: score, level, line total, the timer's
// state and interval, the level table with its screens, the obstacles of levels 6 to 9 and
// the play buttons told apart by their numbers. It drives a TTetrisBoard through its public
// operations only.
//
// The figures the window shows are kept as shown, refreshed at the moments the window
// refreshes them (so "Deleted lines:" keeps the last landing's rows even when an obstacle
// block clears a row afterwards). The window mirrors the timer state into its real timer
// through the timer hook and shows messages through the message hook.
#pragma once

#include <functional>
#include <string>

#include "tools/tetris/tetris_board.h"

namespace hv {

inline constexpr char kMsgYouLose[] = "You lose...";
inline constexpr char kMsgChangingLevel[] = "Changing level...\rFree lines = ";

// Numbers carried by the play buttons.
enum TPlayButton {
  kButtonDown = 2,
  kButtonLeft = 4,
  kButtonRight = 6,
  kButtonNewGame = 7,
  kButtonRotate = 8,
};

class TTetrisGame {
 public:
  // What the four figures of the window show.
  struct TFigures {
    int pieces = 0;   // "Current piece:"
    int deleted = 0;  // "Deleted lines:"
    int level = 0;    // "Current level:"
    int score = 0;    // "Score:"
  };

  explicit TTetrisGame(TTetrisBoard& board) : board_(board) {}

  void SetMessageHook(std::function<void(const std::string&)> hook) {
    message_hook_ = std::move(hook);
  }
  // Called whenever the timer is started, stopped or gets a new interval.
  void SetTimerHook(std::function<void()> hook) { timer_hook_ = std::move(hook); }
  // Called whenever a shown figure was refreshed.
  void SetFiguresHook(std::function<void()> hook) { figures_hook_ = std::move(hook); }

  // New Game: screen 0, score, level and line total 0, NewGame, 1000 ms, timer on.
  void NewGame();
  // One timer event: Tick and what follows from its result.
  void TimerEvent();
  // The one handler of the play buttons; `number` is the button's number (TPlayButton).
  void ButtonClick(int number);
  // Close Game: stops the timer.
  void CloseGame() { StopTimer(); }

  int Score() const { return score_; }
  int Level() const { return level_; }
  int LineTotal() const { return line_total_; }
  bool TimerEnabled() const { return timer_enabled_; }
  int TimerInterval() const { return timer_interval_; }
  const TFigures& Shown() const { return shown_; }

  // The grey of obstacle blocks.
  static constexpr TTetrisColor kObstacleGrey{125, 125, 125};

 private:
  void Message(const std::string& text);
  void StartTimer();
  void StopTimer();
  void FiguresChanged();
  void LevelTest(int level_before);
  void ObstacleStep();

  TTetrisBoard& board_;
  int score_ = 0;
  int level_ = 0;
  int line_total_ = 0;
  bool timer_enabled_ = false;
  int timer_interval_ = 1000;
  TFigures shown_;
  std::function<void(const std::string&)> message_hook_;
  std::function<void()> timer_hook_;
  std::function<void()> figures_hook_;
};

}  // namespace hv
