// Drawing of the TTETRIS control and its preview, checked pixel by pixel offscreen.
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPalette>
#include <QtTest>

#include "tetris_test_support.h"
#include "tools/tetris/tetris_control.h"
#include "tools/tetris/tetris_preview.h"

using namespace hv;
using namespace hv::tetris_test;

// Each private slot below runs as its own test on a fresh TTETRIS control, and most of them check
// colours of single pixels in an offscreen rendering of that control.
class TetrisControlTest : public QObject {
  Q_OBJECT

 private:
  // grab() renders the widget into a pixmap without showing it on screen, and converting to RGB32
  // gives every shot the same pixel format, so colour comparisons do not depend on the platform's
  // native format.
  static QImage Shot(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  static QColor At(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

 private slots:
  // With the default square of 15 the control measures 9 x 15 by 20 x 15 pixels, and a cell steps
  // 2 pixels narrower and 1 pixel shorter than the square; a square of 20 gives 180 x 400 with 18
  // x 19 cells.
  void sizeFollowsSquareDimension() {
    TTETRIS control;
    QCOMPARE(control.SquareDimension(), 15);
    QCOMPARE(control.size(), QSize(135, 300));
    QCOMPARE(control.CellWidth(), 13);
    QCOMPARE(control.CellHeight(), 14);
    control.SetSquareDimension(20);
    QCOMPARE(control.size(), QSize(180, 400));
    QCOMPARE(control.CellWidth(), 18);
    QCOMPARE(control.CellHeight(), 19);
  }

  void startValues() {
    TTETRIS control;
    QCOMPARE(control.NumberOfPieces(), 0);
    QCOMPARE(control.NextPiece(), 1);
    QCOMPARE(control.LastDeletedLine(), 0);
    QCOMPARE(control.BackGroundColor(), QColor(Qt::black));
    QCOMPARE(control.ScreenNumber(), 0);
    QVERIFY(!control.ShowBorderColor());
    QVERIFY(!control.ShowFillColor());
    QVERIFY(!control.ShowNextpiece());
    QCOMPARE(control.NumberOfType(), 8);
    QCOMPARE(control.PreviewSize(), 40);
    QCOMPARE(control.PreviewCaption(), QStringLiteral("Next"));
    QCOMPARE(control.Blocktype(), btNormal);
  }

  // Fill on, border off (the game window's setting): the cell is filled and its outline is
  // drawn in the background.
  void filledCells() {
    TTETRIS control;
    control.SetShowFillColor(true);
    // With cells 13 wide and 14 high, cell (2, 20) starts at x = 2 x 13 = 26 and y = 20 x 14 =
    // 280.
    control.DropBlock(2, -1, Qt::red);  // (2, 20): pixels 26..38 x 280..293
    const QImage image = Shot(control);
    QCOMPARE(At(image, 32, 286), QColor(Qt::red));
    // The cell's corner pixels carry the outline, and here that outline is drawn in the background
    // colour; (27, 281) is the first pixel inside it.
    QCOMPARE(At(image, 26, 280), QColor(Qt::black));
    QCOMPARE(At(image, 38, 293), QColor(Qt::black));
    QCOMPARE(At(image, 27, 281), QColor(Qt::red));
    QCOMPARE(At(image, 10, 10), QColor(Qt::black));
  }

  void outlinesWhenFillIsSwitchedOffWithBorderOff() {
    TTETRIS control;
    control.SetShowBorderColor(false);
    control.SetShowFillColor(false);
    // Switching fill off while border is already off turns border back on, so at least one of the
    // two flags stays set.
    QVERIFY(control.ShowBorderColor());
    control.DropBlock(2, -1, Qt::red);
    const QImage image = Shot(control);
    QCOMPARE(At(image, 26, 280), QColor(Qt::red));  // outline corners
    QCOMPARE(At(image, 38, 293), QColor(Qt::red));
    QCOMPARE(At(image, 32, 280), QColor(Qt::red));
    QCOMPARE(At(image, 32, 286), QColor(Qt::black));  // inside: background
  }

  void roundAndButtonBlocks() {
    TTETRIS control;
    control.SetShowFillColor(true);
    control.DropBlock(2, -1, Qt::red);
    control.SetBlocktype(btRound);
    QImage image = Shot(control);
    QCOMPARE(At(image, 32, 286), QColor(Qt::red));
    QCOMPARE(At(image, 26, 280), QColor(Qt::black));  // the ellipse leaves the corners

    control.SetBlocktype(btButton);
    image = Shot(control);
    const QPalette palette = control.palette();
    // rgb() drops the alpha channel, so the palette colour is compared on red, green and blue
    // only; the light edges are top and left, the dark edges right and bottom.
    QCOMPARE(At(image, 30, 280).rgb(), palette.color(QPalette::Light).rgb());  // top edge
    QCOMPARE(At(image, 26, 285).rgb(), palette.color(QPalette::Light).rgb());  // left edge
    QCOMPARE(At(image, 38, 285).rgb(), palette.color(QPalette::Dark).rgb());   // right edge
    QCOMPARE(At(image, 30, 293).rgb(), palette.color(QPalette::Dark).rgb());   // bottom edge
    QCOMPARE(At(image, 27, 281), QColor(Qt::black));  // inset rectangle's outline: background
    QCOMPARE(At(image, 32, 286), QColor(Qt::red));
  }

  void whiteBackgroundKeepsBlocks() {
    TTETRIS control;
    control.SetShowFillColor(true);
    control.DropBlock(2, -1, Qt::red);
    control.SetBackGroundColor(Qt::white);
    const QImage image = Shot(control);
    QCOMPARE(At(image, 32, 286), QColor(Qt::red));
    QCOMPARE(At(image, 5, 5), QColor(Qt::white));
    // The last cell ends at x 129 and y 293, so this pixel lies in the margin, which also takes
    // the new background colour.
    QCOMPARE(At(image, 133, 298), QColor(Qt::white));  // beyond the last cell
    QCOMPARE(At(image, 26, 280), QColor(Qt::white));   // the block's outline: background
  }

  void freeLinesOutlinesEmptyRows() {
    TTETRIS control;
    control.SetShowFillColor(true);
    // Rows 5 to 20 each get one green block, in column r % 10, which leaves only rows 0 to 4
    // empty.
    for (int r = 5; r < kTetrisRows; ++r) control.Board().SetCell(r % 10, r, {0, 128, 0});
    control.update();
    QCOMPARE(control.FreeLines(true), 5);
    QImage image = Shot(control);
    for (int r = 0; r < 5; ++r) {
      // (0, r x 14) is the top-left pixel of row r and (129, r x 14 + 13) its bottom-right pixel;
      // the white outline covers both, while the middle of the row stays background.
      QCOMPARE(At(image, 0, r * 14), QColor(Qt::white));
      QCOMPARE(At(image, 129, r * 14 + 13), QColor(Qt::white));
      QCOMPARE(At(image, 60, r * 14 + 6), QColor(Qt::black));
    }
    QCOMPARE(At(image, 0, 5 * 14 + 1), QColor(Qt::black));  // row 5 is not empty
    control.SetScreenNumber(0);                             // repaint: outlines gone
    image = Shot(control);
    QCOMPARE(At(image, 0, 0), QColor(Qt::black));
  }

  // The falling piece is drawn by the operations that move it, not by a repaint, and only
  // its cells on the board show.
  void fallingPiece() {
    TTETRIS control;
    control.SetShowFillColor(true);
    // Script({3, 0}) picks kind 4 as the falling piece and kind 1 as the next one; column 5 spans
    // x 65 to 77, so x = 71 is mid-cell.
    control.SetRandom(Script({3, 0}));  // kind 4 (red), upright in column 5
    control.NewGame();
    QImage image = Shot(control);
    QCOMPARE(At(image, 71, 6), QColor(Qt::black));  // not drawn yet
    // At y = -1 the upright piece's four box rows cover board rows -1 to 2, so only rows 0 to 2
    // show and row 3 stays black.
    QCOMPARE(control.Tick(), 0);                    // y = -1: rows 0..2 visible
    image = Shot(control);
    QCOMPARE(At(image, 71, 6), QColor(Qt::red));
    QCOMPARE(At(image, 71, 2 * 14 + 6), QColor(Qt::red));
    QCOMPARE(At(image, 71, 3 * 14 + 6), QColor(Qt::black));
    control.SetShowBorderColor(true);  // a repaint wipes it until it moves again
    image = Shot(control);
    QCOMPARE(At(image, 71, 6), QColor(Qt::black));
    control.MoveLeft();
    image = Shot(control);
    QCOMPARE(At(image, 58, 6), QColor(Qt::red));
    QCOMPARE(At(image, 71, 6), QColor(Qt::black));
  }

  void previewShowsTheNextPiece() {
    TTETRIS control;
    control.SetShowFillColor(true);
    control.SetPreviewSize(10);
    // A size of 2 is refused without a message and the earlier value of 10 is kept.
    control.SetPreviewSize(2);  // ignored
    QCOMPARE(control.PreviewSize(), 10);
    control.show();
    QVERIFY(!control.Preview()->isVisible());
    control.SetRandom(Script({0, 3}));  // falling kind 1, next kind 4 (red, column 1)
    control.NewGame();
    control.SetShowNextpiece(true);
    QVERIFY(control.Preview()->isVisible());
    // The preview is four preview cells on each side, so size 10 gives 40 x 40; kind 4 stands in
    // box column 1, which is x 10 to 19.
    QCOMPARE(control.Preview()->size(), QSize(40, 40));
    QImage image = Shot(*control.Preview());
    QCOMPARE(At(image, 15, 5), QColor(Qt::red));
    QCOMPARE(At(image, 15, 35), QColor(Qt::red));
    QCOMPARE(At(image, 5, 5), QColor(Qt::black));
    QCOMPARE(At(image, 25, 15), QColor(Qt::black));

    control.SetPreviewSize(20);
    QCOMPARE(control.Preview()->size(), QSize(80, 80));
    control.SetPreviewCaption(QStringLiteral("Coming"));
    QCOMPARE(control.Preview()->windowTitle(), QStringLiteral("Coming"));

    control.SetShowNextpiece(false);
    QVERIFY(!control.Preview()->isVisible());
  }

  // Without a hook a message is a modal box; the carriage return starts a second line.
  void defaultMessageBox() {
    QString shown;
    // A zero timeout fires once the modal box's own event loop is running; accepting the box lets
    // ShowTetrisMessage return, and if no box is found, shown stays empty and the comparison
    // fails.
    QTimer::singleShot(0, [&shown] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      shown = box->text();
      box->accept();
    });
    ShowTetrisMessage(nullptr, QStringLiteral("Changing level...\rFree lines = 5"));
    QCOMPARE(shown, QStringLiteral("Changing level...\nFree lines = 5"));
  }

  void messagesGoThroughTheHook() {
    TTETRIS control;
    QStringList messages;
    control.SetMessageHook([&](const QString& text) { messages << text; });
    // Each of the three refused calls sends its message to the hook in the order of the calls, so
    // no modal box is opened.
    control.SetNextPiece(16);
    control.PushLine(3, Qt::black);
    control.SetScreenNumber(9);
    QCOMPARE(
        messages,
        QStringList({QStringLiteral("There is only 15 [1..15] kind of pieces...16"),
                     QStringLiteral("The color line must be different than BackGroundColor..."),
                     QStringLiteral("Value out of range...")}));
  }
};

// QTEST_MAIN creates the QApplication and runs every private slot in turn; because the Q_OBJECT
// class is declared in this .cpp file, the moc output has to be included below it.
QTEST_MAIN(TetrisControlTest)
#include "tetris_control_qtest.moc"
