// The preview of the next piece: a small tool window with only a system menu, owned by the
// TTETRIS control and hidden until ShowNextpiece is switched on. It shows the board's next box
// as squares of PreviewSize pixels, outlined and filled as on the board (block type aside).
#pragma once

#include <QWidget>

namespace hv {

class TTetrisBoard;

class TTetrisPreview : public QWidget {
  Q_OBJECT

 public:
  explicit TTetrisPreview(const TTetrisBoard& board);

  int SquareSize() const { return square_size_; }
  // The client area becomes 4 x `size` square.
  void SetSquareSize(int size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const TTetrisBoard& board_;
  int square_size_ = 40;
};

}  // namespace hv
