/*
 * Paints the board's next box in a parentless tool window at square_size_ pixels a cell, reading
 * colours and both flags from the board at every paint and keeping no copy of the box.
 */
#include "tools/tetris/tetris_preview.h"

#include <QPainter>

#include "tools/tetris/tetris_board.h"
#include "tools/tetris/tetris_control.h"

namespace hv {

TTetrisPreview::TTetrisPreview(const TTetrisBoard& board)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      board_(board) {
  setWindowTitle(QStringLiteral("Next"));
  // paintEvent fills the whole rect first, so Qt need not erase the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetSquareSize(square_size_);
}

void TTetrisPreview::SetSquareSize(int size) {
  square_size_ = size;
  setFixedSize(kTetrisBoxSize * size, kTetrisBoxSize * size);
  update();
}

void TTetrisPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TTetrisColor background = board_.BackGroundColor();
  painter.fillRect(rect(), ToQColor(background));
  const auto& box = board_.NextBox();
  for (int c = 0; c < kTetrisBoxSize; ++c) {
    for (int r = 0; r < kTetrisBoxSize; ++r) {
      const TTetrisColor cell = box[c][r];
      // Background-coloured cells are empty and are skipped.
      if (cell == background) continue;
      painter.setPen(ToQColor(board_.ShowBorderColor() ? cell : background));
      painter.setBrush(ToQColor(board_.ShowFillColor() ? cell : background));
      // One pixel under the square size, so each outlined square covers exactly its own cell.
      painter.drawRect(
          QRect(c * square_size_, r * square_size_, square_size_ - 1, square_size_ - 1));
    }
  }
}

}  // namespace hv
