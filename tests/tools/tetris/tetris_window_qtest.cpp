// The game window: its controls, the one button handler, keys, options, a seeded game to
// "You lose..." and Close Game, offscreen.
#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include "tetris_test_support.h"
#include "tools/tetris/tetris_preview.h"
#include "tools/tetris/tetris_window.h"

using namespace hv;
using namespace hv::tetris_test;

class TetrisWindowTest : public QObject {
  Q_OBJECT

 private:
  // Looks a child widget up by object name and stops the whole test run through qFatal when it is
  // absent, so callers never dereference null.
  template <class T>
  static T* Find(Tform99& form, const char* name) {
    T* child = form.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) qFatal("missing control %s", name);
    return child;
  }
  // Returns the text of a named label; the figure labels LCP, LDL, LCL and LSCO hold their numbers
  // as text.
  static QString Figure(Tform99& form, const char* name) {
    return Find<QLabel>(form, name)->text();
  }

 private slots:
  void controlsAsBuilt() {
    Tform99 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("HintVault Tetris!"));
    // One expected tool button: its object name, the value of its "number" property and its
    // tooltip.
    struct Button {
      const char* name;
      int number;
      const char* hint;
    };
    // The number property does not follow the object name (SpeedButton1 carries 4), so each button
    // is checked explicitly.
    for (const Button& b :
         {Button{"SpeedButton7", 7, "Start Game"}, Button{"SpeedButton1", 4, "Move left"},
          Button{"SpeedButton4", 8, "Rotate"}, Button{"SpeedButton2", 6, "Move right"},
          Button{"SpeedButton6", 2, "Down"}}) {
      auto* button = Find<QToolButton>(form, b.name);
      QCOMPARE(button->property("number").toInt(), b.number);
      QCOMPARE(button->toolTip(), QString::fromLatin1(b.hint));
    }
    QCOMPARE(Find<QToolButton>(form, "SpeedButton7")->text(), QStringLiteral("New Game"));
    QCOMPARE(Find<QToolButton>(form, "SpeedButton8")->text(), QStringLiteral("Close Game"));
    QVERIFY(Find<QCheckBox>(form, "CheckBox2")->isChecked());
    QCOMPARE(Find<QCheckBox>(form, "CheckBox2")->text(), QStringLiteral("Show fill color"));
    QVERIFY(!Find<QCheckBox>(form, "CheckBox1")->isChecked());
    QCOMPARE(Find<QCheckBox>(form, "CheckBox1")->text(), QStringLiteral("Show border color"));
    QVERIFY(!Find<QCheckBox>(form, "CheckBox3")->isChecked());
    QCOMPARE(Find<QCheckBox>(form, "CheckBox3")->text(), QStringLiteral("Show next piece"));
    auto* track = Find<QSlider>(form, "TrackBar1");
    QCOMPARE(track->minimum(), 10);
    QCOMPARE(track->maximum(), 100);
    QCOMPARE(track->tickInterval(), 5);
    QCOMPARE(track->value(), 10);
    // All four figure labels read zero before any game.
    for (const char* figure : {"LCP", "LDL", "LCL", "LSCO"})
      QCOMPARE(Figure(form, figure), QStringLiteral("0"));
    // The window opens with an empty board and the timer stopped.
    QVERIFY(!form.Timer1().isActive());
    QCOMPARE(form.Timer1().interval(), 1000);
    QCOMPARE(form.Tetris()->Board().CurrentKind(), 0);
    QVERIFY(form.Tetris()->ShowFillColor());
    QVERIFY(!form.Tetris()->ShowBorderColor());
    QCOMPARE(form.Tetris()->PreviewSize(), 10);
    QCOMPARE(form.Tetris()->size(), QSize(135, 300));
  }

  // Drives one piece with buttons, arrow keys and direct calls to Timer1Timer, so each step does
  // not depend on the real one-second timer.
  void buttonsAndKeysPlay() {
    Tform99 form;
    form.SetRandom(Script({3, 0}));  // kind 4, upright in column 5
    form.show();
    TTetrisBoard& board = form.Tetris()->Board();
    // Before the first New Game nothing moves and Down ends.
    Find<QToolButton>(form, "SpeedButton6")->click();
    Find<QToolButton>(form, "SpeedButton1")->click();
    QCOMPARE(form.Game().Score(), 0);

    // New Game starts the timer at its one-second interval and draws the first piece from the
    // scripted values.
    Find<QToolButton>(form, "SpeedButton7")->click();
    QVERIFY(form.Timer1().isActive());
    QCOMPARE(form.Timer1().interval(), 1000);
    QCOMPARE(board.CurrentKind(), 4);
    // The piece starts at PieceX 4; each left or right move shifts it by one column.
    Find<QToolButton>(form, "SpeedButton1")->click();
    QCOMPARE(board.PieceX(), 3);
    Find<QToolButton>(form, "SpeedButton2")->click();
    QCOMPARE(board.PieceX(), 4);
    QTest::keyClick(&form, Qt::Key_Left);
    QCOMPARE(board.PieceX(), 3);
    QTest::keyClick(&form, Qt::Key_Right);
    QTest::keyClick(&form, Qt::Key_Right);
    QCOMPARE(board.PieceX(), 5);
    // Three ticks lower the piece so that y is 1 before the turn.
    form.Timer1Timer();
    form.Timer1Timer();
    form.Timer1Timer();                  // y = 1
    QTest::keyClick(&form, Qt::Key_Up);  // a right turn: lying in box row 1
    // Box is indexed [column][row], so [0][1] lies in box row 1 and [2][0] in box column 2.
    QVERIFY(board.Box()[0][1] != board.BackGroundColor());
    Find<QToolButton>(form, "SpeedButton4")->click();  // upright in box column 2
    QVERIFY(board.Box()[2][0] != board.BackGroundColor());
    QVERIFY(board.Box()[1][0] == board.BackGroundColor());
    // Space drops the piece at once; the score rises at the drop, while the figure labels wait for
    // the landing tick.
    QTest::keyClick(&form, Qt::Key_Space);
    QCOMPARE(board.PieceY(), 17);
    QVERIFY(board.PieceDrawn());
    QCOMPARE(form.Game().Score(), 16);
    form.Timer1Timer();  // lands; the score shows
    QCOMPARE(Figure(form, "LCP"), QStringLiteral("1"));
    QCOMPARE(Figure(form, "LSCO"), QString::number(form.Game().Score()));
    QVERIFY(form.isVisible());  // Space did not close or click anything else
  }

  // The option controls write straight through to the game control's settings.
  void optionsSetTheControl() {
    Tform99 form;
    form.show();
    Find<QCheckBox>(form, "CheckBox2")->click();  // fill off while border off
    QVERIFY(!form.Tetris()->ShowFillColor());
    QVERIFY(form.Tetris()->ShowBorderColor());
    QVERIFY(!Find<QCheckBox>(form, "CheckBox1")->isChecked());  // not updated
    Find<QCheckBox>(form, "CheckBox3")->click();
    QVERIFY(form.Tetris()->ShowNextpiece());
    // Checking Show next piece makes the preview visible; the slider then sets PreviewSize and
    // with it the preview's size.
    QVERIFY(form.Tetris()->Preview()->isVisible());
    Find<QSlider>(form, "TrackBar1")->setValue(30);
    QCOMPARE(form.Tetris()->PreviewSize(), 30);
    QCOMPARE(form.Tetris()->Preview()->size(), QSize(120, 120));
  }

  // Plays full games from two seeds with a fixed input rhythm until the game stops the timer by
  // itself.
  void seededGameEndsInYouLose() {
    for (const quint32 seed : {5u, 77u}) {
      Tform99 form;
      QStringList messages;
      form.SetMessageHook([&](const QString& text) { messages << text; });
      form.SetRandom(MakeSeededRandom(seed));
      form.show();
      Find<QToolButton>(form, "SpeedButton7")->click();
      int events = 0;
      // The 100000-event cap ends the loop even if a game never stops. On every third event, odd
      // counts (3, 9, 15...) press Move left and even ones (0, 6, 12...) press Rotate.
      while (form.Timer1().isActive() && events < 100000) {
        if (events % 3 == 0)
          Find<QToolButton>(form, events % 2 ? "SpeedButton1" : "SpeedButton4")->click();
        form.Timer1Timer();
        ++events;
      }
      QVERIFY(!form.Timer1().isActive());
      // The hook collects every message, so the last one must be the loss text.
      QCOMPARE(messages.last(), QStringLiteral("You lose..."));
      QCOMPARE(Figure(form, "LSCO"), QString::number(form.Game().Score()));
      // "Current piece:" is refreshed by landings that did not block.
      QCOMPARE(Figure(form, "LCP"), QString::number(form.Tetris()->NumberOfPieces() - 1));

      // New Game starts over after the loss.
      Find<QToolButton>(form, "SpeedButton7")->click();
      QVERIFY(form.Timer1().isActive());
      QCOMPARE(Figure(form, "LSCO"), QStringLiteral("0"));
      QCOMPARE(Figure(form, "LCP"), QStringLiteral("0"));
    }
  }

  // Messages the game control raises go through the window's hook; 16 is one past the last valid
  // kind.
  void controlMessagesReachTheWindowHook() {
    Tform99 form;
    QStringList messages;
    form.SetMessageHook([&](const QString& text) { messages << text; });
    form.Tetris()->SetNextPiece(16);
    QCOMPARE(messages, QStringList{QStringLiteral("There is only 15 [1..15] kind of pieces...16")});
  }

  // Close Game stops the timer and hides both the window and the preview opened by Show next
  // piece.
  void closeGameStopsAndCloses() {
    Tform99 form;
    form.show();
    Find<QCheckBox>(form, "CheckBox3")->click();
    Find<QToolButton>(form, "SpeedButton7")->click();
    QVERIFY(form.Timer1().isActive());
    Find<QToolButton>(form, "SpeedButton8")->click();
    QVERIFY(!form.Timer1().isActive());
    QVERIFY(!form.isVisible());
    QVERIFY(!form.Tetris()->Preview()->isVisible());
  }
};

// QTEST_MAIN supplies main(), which creates the application and runs every private slot as a test.
QTEST_MAIN(TetrisWindowTest)
#include "tetris_window_qtest.moc"
