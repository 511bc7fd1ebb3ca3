/*
 * Draws a TTetrisBoard as a Qt widget and shows a companion preview window for it. The board
 * reports every change through the change hook set in the constructor, and BoardChanged turns each
 * change into a widget or preview update. paintEvent rebuilds the whole picture from the board's
 * state: background, outlined rows, board cells, then the falling piece. Board messages go to the
 * widget's own hook, or to a message box when it has none.
 */
#include "tools/tetris/tetris_control.h"

#include <QMessageBox>
#include <QPainter>
#include <QPalette>

#include "tools/tetris/tetris_preview.h"

namespace hv {

QColor ToQColor(TTetrisColor color) {
  return QColor(color.r, color.g, color.b);
}

TTetrisColor FromQColor(const QColor& color) {
  // The colour is converted to RGB first, and alpha is dropped.
  const QColor rgb = color.toRgb();
  return TTetrisColor{static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
                      static_cast<std::uint8_t>(rgb.blue())};
}

void ShowTetrisMessage(QWidget* parent, const QString& text) {
  QString shown = text;
  // Carriage returns become line breaks, and the title is taken from the parent's window.
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QMessageBox::information(parent, parent ? parent->window()->windowTitle() : QString(), shown);
}

TTETRIS::TTETRIS(QWidget* parent)
    : QWidget(parent), preview_(std::make_unique<TTetrisPreview>(board_)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The preview was built on the same board_ and paints from it.
  board_.SetMessageHook(
      [this](const std::string& text) { ShowMessage(QString::fromStdString(text)); });
  board_.SetChangeHook([this](TTetrisBoard::TChange change) { BoardChanged(change); });
  SetSquareDimension(square_dimension_);
  preview_->SetSquareSize(preview_size_);
}

TTETRIS::~TTETRIS() {
  // Both hooks capture this, so they are cleared before the members, board_ among them, are
  // destroyed.
  board_.SetChangeHook({});
  board_.SetMessageHook({});
}

void TTETRIS::ShowMessage(const QString& text) {
  if (message_hook_)
    message_hook_(text);
  else
    ShowTetrisMessage(this, text);
}

void TTETRIS::SetSquareDimension(int value) {
  square_dimension_ = value;
  // The raw value is stored, but a negative one sizes the widget as 0. For example, 20 gives 180
  // by 400 pixels.
  if (value < 0) value = 0;
  setFixedSize(9 * value, 20 * value);
  update();
}

void TTETRIS::SetPreviewSize(int value) {
  // Sizes below 3 are ignored without a message.
  if (value < 3 || value == preview_size_) return;
  preview_size_ = value;
  preview_->SetSquareSize(value);
}

QString TTETRIS::PreviewCaption() const {
  return preview_->windowTitle();
}

void TTETRIS::SetPreviewCaption(const QString& caption) {
  preview_->setWindowTitle(caption);
}

void TTETRIS::BoardChanged(TTetrisBoard::TChange change) {
  switch (change) {
    case TTetrisBoard::TChange::kRepaint:
    case TTetrisBoard::TChange::kDraw:
      update();
      break;
    case TTetrisBoard::TChange::kPreview:
      preview_->update();
      break;
    case TTetrisBoard::TChange::kPreviewShown:
      if (board_.ShowNextpiece()) {
        // First showing: beside the window that holds the control.
        if (!preview_->property("placed").toBool()) {
          // The preview is placed 8 pixels right of the frame only once; the dynamic property
          // makes later showings leave it where it is.
          const QRect frame = window()->frameGeometry();
          preview_->move(frame.right() + 8, frame.top());
          preview_->setProperty("placed", true);
        }
        preview_->show();
      } else {
        preview_->hide();
      }
      break;
  }
}

void TTETRIS::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (board_.ShowNextpiece()) preview_->show();
}

void TTETRIS::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  preview_->hide();
}

namespace {

// One filled cell in the rectangle (x, y, w, h), drawn as the block type says.
void DrawBlock(QPainter& painter, const QRect& cell, const QColor& outline, const QColor& fill,
               TBlockType type, const QPalette& palette) {
  painter.setPen(outline);
  painter.setBrush(fill);
  const int x = cell.x();
  const int y = cell.y();
  const int w = cell.width();
  const int h = cell.height();
  switch (type) {
    case btNormal:
      // An outlined rectangle covers one pixel more than its size, so width and height are reduced
      // to keep each block inside its own cell.
      painter.drawRect(QRect(x, y, w - 1, h - 1));
      break;
    case btRound:
      painter.drawEllipse(QRect(x, y, w - 1, h - 1));
      break;
    case btButton: {
      // The face is inset by one pixel, leaving the outer edge for the light top-left and dark
      // bottom-right lines.
      painter.drawRect(QRect(x + 1, y + 1, w - 3, h - 3));
      const int right = x + w - 1;
      const int bottom = y + h - 1;
      painter.setPen(palette.color(QPalette::Light));
      painter.drawLine(x, y, right, y);
      painter.drawLine(x, y, x, bottom);
      painter.setPen(palette.color(QPalette::Dark));
      painter.drawLine(right, y, right, bottom);
      painter.drawLine(x, bottom, right, bottom);
      break;
    }
  }
}

}  // namespace

void TTETRIS::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TTetrisColor background = board_.BackGroundColor();
  const QColor back = ToQColor(background);
  // Each event repaints everything from the board, so this fill also erases the piece's previous
  // position.
  painter.fillRect(rect(), back);
  const int w = CellWidth();
  const int h = CellHeight();
  if (w <= 0 || h <= 0) return;

  // Rows that FreeLines outlined stay outlined until the next repaint; blocks drawn later
  // cover them cell by cell.
  for (int r = 0; r < kTetrisRows; ++r) {
    if (!board_.RowOutlined(r)) continue;
    painter.setPen(Qt::white);
    painter.setBrush(back);
    painter.drawRect(QRect(0, r * h, kTetrisColumns * w - 1, h - 1));
  }

  const bool border = board_.ShowBorderColor();
  const bool fill = board_.ShowFillColor();
  const TBlockType type = board_.Blocktype();
  const auto draw = [&](int c, int r, TTetrisColor color) {
    // With border off, the outline takes the background colour; with fill off, the inside does.
    DrawBlock(painter, QRect(c * w, r * h, w, h), ToQColor(border ? color : background),
              ToQColor(fill ? color : background), type, palette());
  };
  for (int c = 0; c < kTetrisColumns; ++c)
    for (int r = 0; r < kTetrisRows; ++r)
      if (!board_.IsEmpty(c, r)) draw(c, r, board_.Cell(c, r));

  // The falling piece, where it is drawn; only its cells on the board are visible.
  if (board_.PieceDrawn()) {
    const auto& box = board_.Box();
    for (int c = 0; c < kTetrisBoxSize; ++c) {
      for (int r = 0; r < kTetrisBoxSize; ++r) {
        const int column = board_.PieceX() + c;
        const int row = board_.PieceY() + r;
        // Empty box cells and cells off the board are skipped, so a piece at a negative row shows
        // only its lower blocks.
        if (box[c][r] == background || column < 0 || column >= kTetrisColumns || row < 0 ||
            row >= kTetrisRows)
          continue;
        draw(column, row, box[c][r]);
      }
    }
  }
}

}  // namespace hv
