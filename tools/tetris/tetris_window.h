// Tform99, the game window "HintVault Tetris!": one TTETRIS control, a timer, the play
// buttons (one handler, told apart by the number each button carries), the figures, the
// options and the rules of TTetrisGame. The main window opens it modally:
//
//   hv::Tform99 form(this);
//   form.exec();
//
// Besides the buttons, Left and Right move, Up turns and Down or Space drop while the window
// has the focus.
#pragma once

#include <QDialog>
#include <QTimer>

#include "tools/tetris/tetris_control.h"
#include "tools/tetris/tetris_game.h"

class QCheckBox;
class QLabel;
class QSlider;
class QToolButton;

namespace hv {

class Tform99 : public QDialog {
  Q_OBJECT

 public:
  explicit Tform99(QWidget* parent = nullptr);
  ~Tform99() override;

  TTETRIS* Tetris() const { return tetris_; }
  TTetrisGame& Game() { return game_; }
  QTimer& Timer1() { return timer1_; }

  // Every message of the window and of its control goes to `hook` instead of a box.
  void SetMessageHook(TTetrisMessageHook hook);
  // The generator of pieces, colours, screens and obstacles.
  void SetRandom(TRandomFn random) { tetris_->SetRandom(std::move(random)); }

 public slots:
  // The one handler of the five play buttons; the sender's "number" property tells them apart.
  void SpeedButtonClick();
  // Close Game: stops the timer and closes the window.
  void SpeedButton8Click();
  // One timer event.
  void Timer1Timer();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  QToolButton* MakePlayButton(const char* name, int number, const QString& hint);
  void ShowMessage(const QString& text);
  void SyncTimer();
  void ShowFigures();

  TTETRIS* tetris_ = nullptr;  // owned by this window (Qt parent)
  TTetrisGame game_;
  QTimer timer1_;
  QLabel* lcp_ = nullptr;
  QLabel* ldl_ = nullptr;
  QLabel* lcl_ = nullptr;
  QLabel* lsco_ = nullptr;
  TTetrisMessageHook message_hook_;
};

}  // namespace hv
