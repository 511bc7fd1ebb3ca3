// The playing field of the falling-blocks game without any drawing: a board of 10 columns by
// 21 rows of colours (column 0 left, row 0 top), the 4 x 4 box of the falling piece with its
// position, the fifteen piece kinds, moves, turns, landing and row clearing, the start screens
// and the control's properties with their setter rules and messages.
//
// A cell is empty exactly when its colour equals BackGroundColor; there is no other flag.
//
// What the screen shows is kept here as well, as the control would have drawn it: whether the
// falling piece is drawn, which empty rows FreeLines outlined and the box shown in the preview.
// The view (TTETRIS) paints from this state and is told of changes through the change hook.
// Faults are reported through the message hook and leave the state unchanged. The random
// generator is injectable so that games can be replayed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/tetris/tetris_random.h"

namespace hv {

// A colour of the board, 8 bits per channel.
struct TTetrisColor {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend constexpr bool operator==(const TTetrisColor&, const TTetrisColor&) = default;
};

// How a filled cell is drawn.
enum TBlockType { btNormal, btRound, btButton };

inline constexpr int kTetrisColumns = 10;
inline constexpr int kTetrisRows = 21;
inline constexpr int kTetrisBoxSize = 4;
inline constexpr int kTetrisKinds = 15;

// The fourteen colours that random pieces and start-screen blocks draw from, in table order.
extern const std::array<TTetrisColor, 14> kTetrisRandomColors;

// Messages of the control, exactly as shown to the user.
inline constexpr char kMsgReadOnly[] = "This is a Read-Only Property...";
inline constexpr char kMsgOutOfRange[] = "Value out of range...";
inline constexpr char kMsgKindsPrefix[] = "There is only 15 [1..15] kind of pieces...";
inline constexpr char kMsgLineColor[] = "The color line must be different than BackGroundColor...";

class TTetrisBoard {
 public:
  // box[column][row] inside the 4 x 4 piece box.
  using TBox = std::array<std::array<TTetrisColor, kTetrisBoxSize>, kTetrisBoxSize>;

  // What changed on the screen: kRepaint after a full repaint (the falling piece is no longer
  // drawn, outlined rows are gone), kDraw when cells or the piece were drawn or erased,
  // kPreview when the preview content changed, kPreviewShown when ShowNextpiece changed.
  enum class TChange { kRepaint, kDraw, kPreview, kPreviewShown };

  TTetrisBoard();

  // Hooks. Without a message hook messages are dropped; without a random generator a
  // clock-seeded one is used.
  void SetRandom(TRandomFn random);
  void SetMessageHook(std::function<void(const std::string&)> hook);
  void SetChangeHook(std::function<void(TChange)> hook);
  // A uniform draw from 0 to n - 1 from the board's generator (also used by the game window).
  int Random(int n);

  // --- Properties -------------------------------------------------------------------------
  int NumberOfPieces() const { return number_of_pieces_; }
  void SetNumberOfPieces(int value);  // read-only: a different value gives a message
  int NextPiece() const { return next_piece_; }
  void SetNextPiece(int value);  // 1..15
  int LastDeletedLine() const { return last_deleted_line_; }
  void SetLastDeletedLine(int value);  // read-only
  TTetrisColor BackGroundColor() const { return background_; }
  void SetBackGroundColor(TTetrisColor color);
  int ScreenNumber() const { return screen_number_; }
  void SetScreenNumber(int value);  // 0..5; clears the board and lays the pattern
  bool ShowBorderColor() const { return show_border_; }
  void SetShowBorderColor(bool on);  // off switches ShowFillColor on
  bool ShowFillColor() const { return show_fill_; }
  void SetShowFillColor(bool on);  // off switches ShowBorderColor on
  bool ShowNextpiece() const { return show_next_; }
  void SetShowNextpiece(bool on);
  int NumberOfType() const { return number_of_type_; }
  void SetNumberOfType(int value);  // 8..15
  TBlockType Blocktype() const { return block_type_; }
  void SetBlocktype(TBlockType type);

  // --- Operations -------------------------------------------------------------------------
  // Starts a game on the current board: position (4, -2), random current and next kinds,
  // NumberOfPieces 0, the start pattern of ScreenNumber laid over the board, repaint.
  void NewGame();
  // One step of gravity: 0 moved, 1 landed (a new piece is in the box), 2 blocked.
  int Tick();
  bool MoveLeft();
  bool MoveRight();
  // Moves the piece down as far as it fits and returns the rows dropped; it lands at the
  // next Tick. Returns 0 when there is no piece.
  int Drop();
  void RotateLeft();
  void RotateRight();
  // Lowest entirely empty row + 1, or 0; with `highlight` every empty row is outlined.
  int FreeLines(bool highlight);
  // A single block at (column, row); row -1 lets it fall from row 0 down the column.
  void DropBlock(int column, int row, TTetrisColor color);
  // Pushes every row up by one and adds a bottom line of `color` with a hole.
  void PushLine(int hole_column, TTetrisColor color);

  // --- Inspection (drawing and tests) --------------------------------------------------------
  TTetrisColor Cell(int column, int row) const { return board_[column][row]; }
  bool IsEmpty(int column, int row) const { return board_[column][row] == background_; }
  // Puts a colour into a cell without drawing rules (for arranging a board).
  void SetCell(int column, int row, TTetrisColor color);
  const TBox& Box() const { return box_; }
  int PieceX() const { return piece_x_; }
  int PieceY() const { return piece_y_; }
  // Kind of the falling piece; 0 before the first NewGame.
  int CurrentKind() const { return current_kind_; }
  bool PieceDrawn() const { return piece_drawn_; }
  bool RowOutlined(int row) const { return outlined_rows_[row]; }
  // The box shown in the preview window.
  const TBox& NextBox() const { return next_box_; }
  // True when the box fits at (x, y): every block within columns 0..9, at row 20 or above,
  // and on an empty board cell where it lies on the board (rows above the board are free).
  bool Fits(const TBox& box, int x, int y) const;
  bool BoxIsEmpty(const TBox& box) const;

  // The shape of a kind as rows of four characters, 'X' a block; kind 1..15.
  static const std::array<const char*, kTetrisBoxSize>& KindRows(int kind);

 private:
  void Message(const std::string& text);
  void Notify(TChange change);
  void Repaint();
  TBox BuildBox(int kind);
  void RebuildPreview();
  int ClearRows(int first_row);
  void LayPattern(int screen);
  void PutPatternBlock(int column, int row);
  TTetrisColor RandomColor();
  int RandomKind();
  bool MovePiece(int dx);

  std::array<std::array<TTetrisColor, kTetrisRows>, kTetrisColumns> board_{};
  TBox box_{};
  TBox next_box_{};
  int piece_x_ = 4;
  int piece_y_ = -2;
  int current_kind_ = 0;
  int next_piece_ = 1;
  int number_of_type_ = 8;
  int number_of_pieces_ = 0;
  int last_deleted_line_ = 0;
  int screen_number_ = 0;
  TTetrisColor background_{};
  bool show_border_ = false;
  bool show_fill_ = false;
  bool show_next_ = false;
  TBlockType block_type_ = btNormal;
  bool piece_drawn_ = false;
  std::array<bool, kTetrisRows> outlined_rows_{};

  TRandomFn random_;
  std::function<void(const std::string&)> message_hook_;
  std::function<void(TChange)> change_hook_;
};

}  // namespace hv
