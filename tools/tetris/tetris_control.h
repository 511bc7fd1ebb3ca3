// TTETRIS: the self-drawing control of the falling-blocks game. It owns a TTetrisBoard (the
// logic) and paints it: the background, every board cell, the rows FreeLines outlined and the
// falling piece while it is drawn. It also owns the preview tool window of the next piece.
//
// The properties of the board are offered here under the same names, so callers treat the
// control as one object; SquareDimension, PreviewSize and PreviewCaption are the control's own.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "tools/tetris/tetris_board.h"

namespace hv {

class TTetrisPreview;

// Receives the text of every message box of the game; tests install one instead of boxes.
using TTetrisMessageHook = std::function<void(const QString& text)>;

// Shows text in a modal message box ("\r" starts a new line) with `parent` as owner.
void ShowTetrisMessage(QWidget* parent, const QString& text);

QColor ToQColor(TTetrisColor color);
TTetrisColor FromQColor(const QColor& color);

class TTETRIS : public QWidget {
  Q_OBJECT

 public:
  explicit TTETRIS(QWidget* parent = nullptr);
  ~TTETRIS() override;

  TTetrisBoard& Board() { return board_; }
  const TTetrisBoard& Board() const { return board_; }

  // Messages go to the hook; without one they are shown in a message box.
  void SetMessageHook(TTetrisMessageHook hook) { message_hook_ = std::move(hook); }
  void SetRandom(TRandomFn random) { board_.SetRandom(std::move(random)); }

  // --- Properties --------------------------------------------------------------------------
  int NumberOfPieces() const { return board_.NumberOfPieces(); }
  void SetNumberOfPieces(int value) { board_.SetNumberOfPieces(value); }
  int NextPiece() const { return board_.NextPiece(); }
  void SetNextPiece(int value) { board_.SetNextPiece(value); }
  int LastDeletedLine() const { return board_.LastDeletedLine(); }
  void SetLastDeletedLine(int value) { board_.SetLastDeletedLine(value); }
  QColor BackGroundColor() const { return ToQColor(board_.BackGroundColor()); }
  void SetBackGroundColor(const QColor& color) { board_.SetBackGroundColor(FromQColor(color)); }
  int ScreenNumber() const { return board_.ScreenNumber(); }
  void SetScreenNumber(int value) { board_.SetScreenNumber(value); }
  int SquareDimension() const { return square_dimension_; }
  // Height becomes 20 x and width 9 x the value; the cells follow from the actual size.
  void SetSquareDimension(int value);
  bool ShowBorderColor() const { return board_.ShowBorderColor(); }
  void SetShowBorderColor(bool on) { board_.SetShowBorderColor(on); }
  bool ShowFillColor() const { return board_.ShowFillColor(); }
  void SetShowFillColor(bool on) { board_.SetShowFillColor(on); }
  bool ShowNextpiece() const { return board_.ShowNextpiece(); }
  void SetShowNextpiece(bool on) { board_.SetShowNextpiece(on); }
  int NumberOfType() const { return board_.NumberOfType(); }
  void SetNumberOfType(int value) { board_.SetNumberOfType(value); }
  int PreviewSize() const { return preview_size_; }
  // Values below 3 or equal to the current one are ignored; else the preview's client area
  // becomes 4 x the value square.
  void SetPreviewSize(int value);
  QString PreviewCaption() const;
  void SetPreviewCaption(const QString& caption);
  TBlockType Blocktype() const { return board_.Blocktype(); }
  void SetBlocktype(TBlockType type) { board_.SetBlocktype(type); }

  // --- Operations --------------------------------------------------------------------------
  void NewGame() { board_.NewGame(); }
  int Tick() { return board_.Tick(); }
  bool MoveLeft() { return board_.MoveLeft(); }
  bool MoveRight() { return board_.MoveRight(); }
  int Drop() { return board_.Drop(); }
  void RotateLeft() { board_.RotateLeft(); }
  void RotateRight() { board_.RotateRight(); }
  int FreeLines(bool highlight) { return board_.FreeLines(highlight); }
  void DropBlock(int column, int row, const QColor& color) {
    board_.DropBlock(column, row, FromQColor(color));
  }
  void PushLine(int hole_column, const QColor& color) {
    board_.PushLine(hole_column, FromQColor(color));
  }

  // The preview tool window (hidden until ShowNextpiece is switched on).
  TTetrisPreview* Preview() const { return preview_.get(); }

  // Width and height of a cell for the current size.
  int CellWidth() const { return width() / kTetrisColumns; }
  int CellHeight() const { return height() / kTetrisRows; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The preview window goes away and comes back with the control.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void BoardChanged(TTetrisBoard::TChange change);
  void ShowMessage(const QString& text);

  TTetrisBoard board_;
  int square_dimension_ = 15;
  int preview_size_ = 40;
  std::unique_ptr<TTetrisPreview> preview_;
  TTetrisMessageHook message_hook_;
};

}  // namespace hv
