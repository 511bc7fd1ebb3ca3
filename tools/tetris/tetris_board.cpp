/*
 * Implements the game rules on a board where a cell counts as empty only because it matches
 * background_, so every test compares against that colour. SetBackGroundColor recolours the empty
 * cells to keep this true. NewGame chooses the current and next kinds and lays the start pattern.
 * Each Tick then moves the box down one row; when it cannot, the box's blocks are copied into the
 * board, full rows among the four it covered are cleared and the next kind is taken. Moves, turns
 * and drops happen only where Fits allows. Screen changes go out through Notify and faults through
 * Message, and both do nothing without a hook.
 */
#include "tools/tetris/tetris_board.h"

#include <utility>

namespace hv {

const std::array<TTetrisColor, 14> kTetrisRandomColors = {{
    {128, 0, 0},      // maroon
    {0, 128, 0},      // green
    {128, 128, 0},    // olive
    {0, 0, 128},      // navy
    {128, 0, 128},    // purple
    {0, 128, 128},    // teal
    {128, 128, 128},  // grey
    {192, 192, 192},  // silver
    {255, 0, 0},      // red
    {0, 255, 0},      // lime
    {255, 255, 0},    // yellow
    {0, 0, 255},      // blue
    {255, 0, 255},    // fuchsia
    {0, 255, 255},    // aqua
}};

namespace {

using Rows = std::array<const char*, kTetrisBoxSize>;

// Entry kind - 1 holds four rows from top to bottom, and character c of row r becomes box[c][r] in
// BuildBox. Each string is therefore read across a row, not down a column.
const std::array<Rows, kTetrisKinds> kKindRows = {{
    {"....", ".XX.", ".XX.", "...."},  // 1
    {".X..", ".X..", ".XX.", "...."},  // 2
    {"..X.", "..X.", ".XX.", "...."},  // 3
    {".X..", ".X..", ".X..", ".X.."},  // 4
    {"....", "XX..", ".XX.", "...."},  // 5
    {"....", ".XX.", "XX..", "...."},  // 6
    {"....", ".X..", "XXX.", "...."},  // 7
    {"....", "X.X.", "XXX.", "...."},  // 8
    {"....", "X.X.", "XXX.", "X.X."},  // 9
    {"....", "X.X.", "XXX.", ".X.."},  // 10
    {"X.X.", "X.X.", "X.X.", "X.X."},  // 11
    {"XXXX", "X..X", "X..X", "XXXX"},  // 12
    {"....", ".X..", "XXX.", ".X.."},  // 13
    {"....", "X.X.", ".X..", "X.X."},  // 14
    {"X.X.", "...X", "X...", ".X.X"},  // 15
}};

// Fixed colours of kinds 1 to 7; the others draw a random colour for every box built.
const std::array<TTetrisColor, 7> kKindColors = {{
    {0, 0, 255},    // blue
    {255, 0, 255},  // fuchsia
    {0, 255, 255},  // aqua
    {255, 0, 0},    // red
    {128, 0, 0},    // maroon
    {128, 128, 0},  // olive
    {0, 255, 0},    // lime
}};

bool OnBoard(int column, int row) {
  return column >= 0 && column < kTetrisColumns && row >= 0 && row < kTetrisRows;
}

}  // namespace

TTetrisBoard::TTetrisBoard() : random_(MakeClockSeededRandom()) {}

// std::array::at throws std::out_of_range for a kind outside 1..15, because kind - 1 then falls
// outside 0..14.
const std::array<const char*, kTetrisBoxSize>& TTetrisBoard::KindRows(int kind) {
  return kKindRows.at(static_cast<size_t>(kind - 1));
}

void TTetrisBoard::SetRandom(TRandomFn random) {
  random_ = random ? std::move(random) : MakeClockSeededRandom();
}

void TTetrisBoard::SetMessageHook(std::function<void(const std::string&)> hook) {
  message_hook_ = std::move(hook);
}

void TTetrisBoard::SetChangeHook(std::function<void(TChange)> hook) {
  change_hook_ = std::move(hook);
}

int TTetrisBoard::Random(int n) {
  if (n <= 1) return 0;
  const int value = random_(n);
  // A generator handing back something outside 0..n-1 must not reach an array index.
  return value < 0 ? 0 : (value >= n ? n - 1 : value);
}

void TTetrisBoard::Message(const std::string& text) {
  if (message_hook_) message_hook_(text);
}

void TTetrisBoard::Notify(TChange change) {
  if (change_hook_) change_hook_(change);
}

// Clears piece_drawn_ and every FreeLines outline, which matches what a full repaint of the view
// leaves on screen, and then tells the view.
void TTetrisBoard::Repaint() {
  piece_drawn_ = false;
  outlined_rows_.fill(false);
  Notify(TChange::kRepaint);
}

// --- Properties ------------------------------------------------------------------------------

void TTetrisBoard::SetNumberOfPieces(int value) {
  if (value != number_of_pieces_) Message(kMsgReadOnly);
}

void TTetrisBoard::SetLastDeletedLine(int value) {
  if (value != last_deleted_line_) Message(kMsgReadOnly);
}

void TTetrisBoard::SetNextPiece(int value) {
  if (value < 1 || value > kTetrisKinds) {
    Message(kMsgKindsPrefix + std::to_string(value));
    return;
  }
  next_piece_ = value;
  if (show_next_) RebuildPreview();
  // The falling piece is rebuilt from its kind, which also undoes its turns.
  piece_drawn_ = false;
  box_ = BuildBox(current_kind_);
  piece_drawn_ = true;
  Notify(TChange::kDraw);
}

void TTetrisBoard::SetBackGroundColor(TTetrisColor color) {
  // Cells equal to the old background are empty by definition. Each one is repainted in the board
  // and in both boxes; otherwise every empty cell would count as filled under the new colour.
  if (color == background_) return;
  const TTetrisColor old = background_;
  for (auto& column : board_)
    for (auto& cell : column)
      if (cell == old) cell = color;
  for (TBox* box : {&box_, &next_box_})
    for (auto& column : *box)
      for (auto& cell : column)
        if (cell == old) cell = color;
  background_ = color;
  Repaint();
  if (show_next_) Notify(TChange::kPreview);
}

void TTetrisBoard::SetScreenNumber(int value) {
  if (value < 0 || value > 5) {
    Message(kMsgOutOfRange);
    return;
  }
  screen_number_ = value;
  for (auto& column : board_) column.fill(background_);
  LayPattern(value);
  Repaint();
}

void TTetrisBoard::SetShowBorderColor(bool on) {
  show_border_ = on;
  // Turning one drawing flag off forces the other on, so after either setter at least one of
  // border and fill is drawn.
  if (!on) show_fill_ = true;
  Repaint();
}

void TTetrisBoard::SetShowFillColor(bool on) {
  show_fill_ = on;
  if (!on) show_border_ = true;
  Repaint();
}

void TTetrisBoard::SetShowNextpiece(bool on) {
  if (on == show_next_) return;
  show_next_ = on;
  Notify(TChange::kPreviewShown);
  // A freshly shown preview shows the next piece at once rather than an empty square.
  if (on) RebuildPreview();
}

void TTetrisBoard::SetNumberOfType(int value) {
  if (value < 8 || value > kTetrisKinds) {
    Message(kMsgOutOfRange);
    return;
  }
  number_of_type_ = value;
}

void TTetrisBoard::SetBlocktype(TBlockType type) {
  block_type_ = type;
  Repaint();
}

// --- Boxes -----------------------------------------------------------------------------------

TTetrisColor TTetrisBoard::RandomColor() {
  return kTetrisRandomColors[static_cast<size_t>(
      Random(static_cast<int>(kTetrisRandomColors.size())))];
}

// The draw is 1 + Random(NumberOfType - 1). With the default 8 that is Random(7), giving kinds 1
// to 7; with 15 it gives kinds 1 to 14.
int TTetrisBoard::RandomKind() {
  return 1 + Random(number_of_type_ - 1);
}

TTetrisBoard::TBox TTetrisBoard::BuildBox(int kind) {
  TBox box;
  for (auto& column : box) column.fill(background_);
  // The box starts as all background, so an invalid kind, such as 0 before any game, gives an
  // empty box. Kinds above 7 get one random colour shared by all their blocks.
  if (kind < 1 || kind > kTetrisKinds) return box;
  const TTetrisColor color = kind <= 7 ? kKindColors[static_cast<size_t>(kind - 1)] : RandomColor();
  const Rows& rows = KindRows(kind);
  for (int r = 0; r < kTetrisBoxSize; ++r)
    for (int c = 0; c < kTetrisBoxSize; ++c)
      if (rows[static_cast<size_t>(r)][c] == 'X') box[c][r] = color;
  return box;
}

void TTetrisBoard::RebuildPreview() {
  next_box_ = BuildBox(next_piece_);
  Notify(TChange::kPreview);
}

bool TTetrisBoard::BoxIsEmpty(const TBox& box) const {
  for (const auto& column : box)
    for (const auto& cell : column)
      if (cell != background_) return false;
  return true;
}

// Only the box's non-background cells are tested. Negative rows count as free at any column from 0
// to 9, which lets a piece start at y -2 or -1 partly out of view.
bool TTetrisBoard::Fits(const TBox& box, int x, int y) const {
  for (int c = 0; c < kTetrisBoxSize; ++c) {
    for (int r = 0; r < kTetrisBoxSize; ++r) {
      if (box[c][r] == background_) continue;
      const int column = x + c;
      const int row = y + r;
      if (column < 0 || column >= kTetrisColumns || row >= kTetrisRows) return false;
      if (row >= 0 && board_[column][row] != background_) return false;
    }
  }
  return true;
}

void TTetrisBoard::SetCell(int column, int row, TTetrisColor color) {
  if (OnBoard(column, row)) board_[column][row] = color;
}

// --- Operations ------------------------------------------------------------------------------

void TTetrisBoard::NewGame() {
  // Kind 1 has its blocks in box rows 1 and 2, so at y -2 they sit at board rows -1 and 0.
  piece_x_ = 4;
  piece_y_ = -2;
  current_kind_ = RandomKind();
  next_piece_ = RandomKind();
  if (show_next_) RebuildPreview();
  box_ = BuildBox(current_kind_);
  number_of_pieces_ = 0;
  // The pattern is laid over whatever the board holds. NewGame does not clear the board, unlike
  // SetScreenNumber.
  LayPattern(screen_number_);
  Repaint();
}

int TTetrisBoard::Tick() {
  if (current_kind_ == 0) return 0;  // no game yet: nothing falls
  // An empty box (a piece coloured like the background) fits everywhere; it lands once it
  // has passed the bottom row instead of falling for ever.
  const bool empty = BoxIsEmpty(box_);
  if (Fits(box_, piece_x_, piece_y_ + 1) && !(empty && piece_y_ >= kTetrisRows)) {
    piece_drawn_ = false;
    ++piece_y_;
    piece_drawn_ = true;
    Notify(TChange::kDraw);
    return 0;
  }
  // Landing. Blocks still above row 0 are lost: the board has rows 0 to 20 only.
  for (int c = 0; c < kTetrisBoxSize; ++c)
    for (int r = 0; r < kTetrisBoxSize; ++r)
      if (box_[c][r] != background_ && OnBoard(piece_x_ + c, piece_y_ + r))
        board_[piece_x_ + c][piece_y_ + r] = box_[c][r];
  // The landed blocks now belong to board_, so the falling piece is not drawn. It stays undrawn
  // until the next Tick, move, drop or turn draws it.
  piece_drawn_ = false;
  Notify(TChange::kDraw);
  // Only the four rows the box covered can have become full, so ClearRows checks rows piece_y_ to
  // piece_y_ + 3.
  last_deleted_line_ = ClearRows(piece_y_);
  piece_x_ = 4;
  piece_y_ = -1;
  current_kind_ = next_piece_;
  next_piece_ = RandomKind();
  if (show_next_) RebuildPreview();
  box_ = BuildBox(current_kind_);
  ++number_of_pieces_;
  // The game is blocked when the new box would not fit one row below its start, at (4, 0). For
  // example, kind 4 fills box column 1, so with board cell (5, 0) filled Tick returns 2.
  return Fits(box_, 4, 0) ? 1 : 2;
}

bool TTetrisBoard::MovePiece(int dx) {
  if (BoxIsEmpty(box_)) return false;  // nothing to move
  if (!Fits(box_, piece_x_ + dx, piece_y_)) return false;
  piece_drawn_ = false;
  piece_x_ += dx;
  piece_drawn_ = true;
  Notify(TChange::kDraw);
  return true;
}

bool TTetrisBoard::MoveLeft() {
  return MovePiece(-1);
}
bool TTetrisBoard::MoveRight() {
  return MovePiece(1);
}

int TTetrisBoard::Drop() {
  // An empty box fits at every row; dropping it would never end.
  if (BoxIsEmpty(box_)) return 0;
  piece_drawn_ = false;
  int rows = 0;
  while (Fits(box_, piece_x_, piece_y_ + 1)) {
    ++piece_y_;
    ++rows;
  }
  piece_drawn_ = true;
  Notify(TChange::kDraw);
  return rows;
}

// Makes a counterclockwise quarter turn inside the 4 x 4 box: the cell at column c, row r takes
// box_[3 - r][c], so the top-right block moves to the top-left. A turn that does not fit is
// dropped without trying other positions, yet the view is still told to draw.
void TTetrisBoard::RotateLeft() {
  piece_drawn_ = false;
  TBox turned;
  for (int c = 0; c < kTetrisBoxSize; ++c)
    for (int r = 0; r < kTetrisBoxSize; ++r) turned[c][r] = box_[kTetrisBoxSize - 1 - r][c];
  if (Fits(turned, piece_x_, piece_y_)) box_ = turned;
  piece_drawn_ = true;
  Notify(TChange::kDraw);
}

// Three counterclockwise turns make one clockwise turn; the old box is kept when the result does
// not fit.
void TTetrisBoard::RotateRight() {
  piece_drawn_ = false;
  TBox turned = box_;
  for (int turn = 0; turn < 3; ++turn) {
    TBox next;
    for (int c = 0; c < kTetrisBoxSize; ++c)
      for (int r = 0; r < kTetrisBoxSize; ++r) next[c][r] = turned[kTetrisBoxSize - 1 - r][c];
    turned = next;
  }
  if (Fits(turned, piece_x_, piece_y_)) box_ = turned;
  piece_drawn_ = true;
  Notify(TChange::kDraw);
}

// Rows are checked from top to bottom, and clearing a row shifts only the rows above it, so rows
// still to be checked keep their places. With rows 19 and 20 full and first_row 17, row 19 is
// cleared first, row 20 is still full and is cleared too, and the result is 2.
int TTetrisBoard::ClearRows(int first_row) {
  int count = 0;
  for (int row = first_row; row < first_row + kTetrisBoxSize; ++row) {
    if (row < 0 || row >= kTetrisRows) continue;
    bool full = true;
    for (int c = 0; c < kTetrisColumns && full; ++c) full = board_[c][row] != background_;
    if (!full) continue;
    for (int c = 0; c < kTetrisColumns; ++c) {
      for (int k = row; k >= 1; --k) board_[c][k] = board_[c][k - 1];
      board_[c][0] = background_;
    }
    ++count;
  }
  if (count > 0) Repaint();
  return count;
}

// result is overwritten at each empty row, so it ends as the bottom-most empty row + 1. With rows
// 0 to 14 empty and rows 15 to 20 holding blocks, it returns 15.
int TTetrisBoard::FreeLines(bool highlight) {
  int result = 0;
  for (int row = 0; row < kTetrisRows; ++row) {
    bool empty = true;
    for (int c = 0; c < kTetrisColumns && empty; ++c) empty = board_[c][row] == background_;
    if (!empty) continue;
    result = row + 1;
    if (highlight) outlined_rows_[row] = true;
  }
  if (highlight) Notify(TChange::kDraw);
  return result;
}

void TTetrisBoard::DropBlock(int column, int row, TTetrisColor color) {
  if (column < 0 || column >= kTetrisColumns || row < -1 || row >= kTetrisRows) {
    Message(kMsgOutOfRange);
    return;
  }
  // With row -1 the block slides down from row 0 while the cell below it is empty, stopping at row
  // 20 at the latest.
  if (row == -1) {
    row = 0;
    while (row < kTetrisRows - 1 && board_[column][row + 1] == background_) ++row;
  }
  board_[column][row] = color;
  Notify(TChange::kDraw);
  last_deleted_line_ = ClearRows(row);
}

void TTetrisBoard::PushLine(int hole_column, TTetrisColor color) {
  // Negative hole columns are refused like those above 9.
  if (hole_column < 0 || hole_column >= kTetrisColumns) {
    Message(kMsgOutOfRange);
    return;
  }
  if (color == background_) {
    Message(kMsgLineColor);
    return;
  }
  for (int c = 0; c < kTetrisColumns; ++c) {
    // Row 0 of every column is overwritten by row 1 and lost. The new bottom row 20 is empty only
    // at hole_column.
    for (int r = 1; r < kTetrisRows; ++r) board_[c][r - 1] = board_[c][r];
    board_[c][kTetrisRows - 1] = c == hole_column ? background_ : color;
  }
  Repaint();
}

// --- Start screens ---------------------------------------------------------------------------

void TTetrisBoard::PutPatternBlock(int column, int row) {
  SetCell(column, row, RandomColor());
}

// Screen 1 walls columns 0 and 9 over rows 13 to 20, and screen 2 adds columns 3 and 6 over rows
// 15 to 20. Screen 3 scatters 21 blocks, screen 4 lays an X over rows 11 to 20 and screen 5 a
// checkerboard over rows 15 to 20. Any other number lays nothing.
void TTetrisBoard::LayPattern(int screen) {
  switch (screen) {
    case 1:
    case 2:
      for (int r = 13; r <= 20; ++r) {
        PutPatternBlock(0, r);
        PutPatternBlock(9, r);
      }
      if (screen == 2) {
        for (int r = 15; r <= 20; ++r) {
          PutPatternBlock(3, r);
          PutPatternBlock(6, r);
        }
      }
      break;
    case 3:
      for (int i = 0; i < 21; ++i) {
        // Only columns 0 to 8 and rows 16 to 20 are used. Draws may repeat a cell, so fewer than
        // 21 cells can end up filled.
        const int column = Random(9);
        const int row = 20 - Random(5);
        PutPatternBlock(column, row);
      }
      break;
    case 4:
      for (int r = 11; r <= 20; ++r) {
        PutPatternBlock(r - 11, r);
        PutPatternBlock(20 - r, r);
      }
      break;
    case 5:
      for (int r = 15; r <= 20; ++r)
        for (int c = 0; c < kTetrisColumns; ++c)
          if ((c + r) % 2 == 0) PutPatternBlock(c, r);
      break;
    default:
      break;
  }
}

}  // namespace hv
