#include "tools/tetris/tetris_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tetris_test_support.h"

namespace hv {
namespace {

using namespace tetris_test;

class TetrisBoardTest : public ::testing::Test {
 protected:
  TetrisBoardTest() {
    board.SetMessageHook([this](const std::string& text) { messages.push_back(text); });
  }

  // Starts a game whose falling piece is `kind` (1..7, NumberOfType 8) and whose next is 1.
  void StartWith(int kind) {
    board.SetRandom(Script({kind - 1, 0}));
    board.NewGame();
    ASSERT_EQ(board.CurrentKind(), kind);
  }

  TTetrisBoard board;
  std::vector<std::string> messages;
};

// Every kind has its number of cells and, for kinds 1 to 7, its fixed colour; the others take
// a colour of the random table.
TEST_F(TetrisBoardTest, KindsHaveTheirCellsAndColours) {
  struct Case {
    int kind;
    int cells;
    TTetrisColor color;  // black: random
  };
  const std::vector<Case> cases = {
      {1, 4, {0, 0, 255}}, {2, 4, {255, 0, 255}}, {3, 4, {0, 255, 255}}, {4, 4, {255, 0, 0}},
      {5, 4, {128, 0, 0}}, {6, 4, {128, 128, 0}}, {7, 4, {0, 255, 0}},   {8, 5, {}},
      {9, 7, {}},          {10, 6, {}},           {11, 8, {}},           {12, 12, {}},
      {13, 5, {}},         {14, 5, {}},           {15, 6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Colour draws return table index 5 (teal).
    board.SetRandom([](int n) { return n == 14 ? 5 : 0; });
    board.SetScreenNumber(0);
    board.NewGame();
    board.SetNextPiece(c.kind);
    board.Drop();
    ASSERT_EQ(board.Tick(), 1);
    ASSERT_EQ(board.CurrentKind(), c.kind);
    EXPECT_EQ(BoxCells(board, board.Box()), c.cells);
    const TTetrisColor expected = c.kind <= 7 ? c.color : kTetrisRandomColors[5];
    for (const auto& column : board.Box())
      for (const auto& cell : column)
        if (cell != board.BackGroundColor()) {
          EXPECT_EQ(cell, expected);
        }
  }
  // Kind 15 is never drawn at random: kinds come from 1 to NumberOfType - 1.
  board.SetNumberOfType(15);
  std::set<int> drawn;
  board.SetRandom(MakeSeededRandom(7));
  for (int i = 0; i < 500; ++i) {
    board.NewGame();
    drawn.insert(board.CurrentKind());
  }
  EXPECT_EQ(drawn.size(), 14u);
  EXPECT_EQ(*drawn.rbegin(), 14);
}

TEST_F(TetrisBoardTest, WallsStopSideMoves) {
  StartWith(1);  // box columns 1 and 2
  int moves = 0;
  while (board.MoveLeft()) ++moves;
  EXPECT_EQ(moves, 5);
  EXPECT_EQ(board.PieceX(), -1);  // its blocks in column 0
  EXPECT_FALSE(board.MoveLeft());
  EXPECT_EQ(board.PieceX(), -1);
  moves = 0;
  while (board.MoveRight()) ++moves;
  EXPECT_EQ(board.PieceX(), 7);  // blocks in columns 8 and 9
  EXPECT_EQ(moves, 8);
}

TEST_F(TetrisBoardTest, SideMoveOntoABlockIsRefused) {
  StartWith(4);  // column 5
  board.Drop();
  board.SetCell(4, 20, kGreen);
  EXPECT_FALSE(board.MoveLeft());
  EXPECT_EQ(board.PieceX(), 4);
  EXPECT_TRUE(board.MoveRight());
}

TEST_F(TetrisBoardTest, TurnsThatDoNotFitKeepTheShape) {
  struct Case {
    const char* name;
    void (*arrange)(TTetrisBoard&);
    bool left;
  };
  // An upright kind-4 piece turns into a lying one in box row 2.
  const std::vector<Case> cases = {
      {"left wall",
       [](TTetrisBoard& b) {
         while (b.MoveLeft()) {
         }
       },
       true},
      {"left wall, right turn",
       [](TTetrisBoard& b) {
         while (b.MoveLeft()) {
         }
       },
       false},
      {"right wall",
       [](TTetrisBoard& b) {
         while (b.MoveRight()) {
         }
       },
       true},
      {"onto a block",
       [](TTetrisBoard& b) {
         b.Tick();
         b.Tick();
         b.Tick();  // y = 1: the lying piece would take row 3
         b.SetCell(7, 3, kGreen);
       },
       true},
      {"below row 20",
       [](TTetrisBoard& b) {
         b.Drop();        // upright down to row 20
         b.RotateLeft();  // lying in row 19
         b.Drop();        // lying in row 20: standing up would reach row 21
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board.SetScreenNumber(0);
    StartWith(4);
    c.arrange(board);
    const TTetrisBoard::TBox before = board.Box();
    const int x = board.PieceX();
    const int y = board.PieceY();
    if (c.left)
      board.RotateLeft();
    else
      board.RotateRight();
    EXPECT_EQ(board.Box(), before);
    EXPECT_EQ(board.PieceX(), x);
    EXPECT_EQ(board.PieceY(), y);
    EXPECT_TRUE(board.PieceDrawn());
  }
}

TEST_F(TetrisBoardTest, TurnsWhereTheyFit) {
  StartWith(4);
  board.Tick();
  board.Tick();
  board.Tick();  // y = 1, well inside the board
  board.RotateLeft();
  // Lying in box row 2.
  for (int c = 0; c < 4; ++c) EXPECT_NE(board.Box()[c][2], board.BackGroundColor()) << c;
  EXPECT_EQ(BoxCells(board, board.Box()), 4);
  board.RotateRight();
  for (int r = 0; r < 4; ++r) EXPECT_NE(board.Box()[1][r], board.BackGroundColor()) << r;

  // A left turn is counter-clockwise on screen: the top of kind 2 (box cell (1,0)) goes to the
  // left side (box cell (0,2)).
  board.SetScreenNumber(0);
  StartWith(2);
  board.Tick();
  board.Tick();
  board.Tick();
  const TTetrisColor back = board.BackGroundColor();
  board.RotateLeft();
  EXPECT_NE(board.Box()[0][2], back);
  EXPECT_NE(board.Box()[1][2], back);
  EXPECT_NE(board.Box()[2][2], back);
  EXPECT_NE(board.Box()[2][1], back);  // the foot (2,2) went up to (2,1)
  EXPECT_EQ(BoxCells(board, board.Box()), 4);
}

TEST_F(TetrisBoardTest, TurnsPartlyAboveTheBoard) {
  StartWith(4);  // at (4, -2): rows -2..1 of column 5
  ASSERT_EQ(board.PieceY(), -2);
  board.RotateLeft();  // lying in row 0
  EXPECT_NE(board.Box()[0][2], board.BackGroundColor());
  board.RotateRight();  // upright again with two blocks above the board
  EXPECT_NE(board.Box()[1][0], board.BackGroundColor());
  EXPECT_EQ(board.Box()[0][2], board.BackGroundColor());

  // Blocks on the board still decide: a block at (6, 0) refuses the lying piece.
  board.SetCell(6, 0, kGreen);
  const TTetrisBoard::TBox before = board.Box();
  board.RotateLeft();
  EXPECT_EQ(board.Box(), before);
}

TEST_F(TetrisBoardTest, UprightBarClearsFourRowsAndLeavesRowsBelowItsBox) {
  FillRows(board, 16, 19, 5, kGreen);
  FillRows(board, 20, 20, -1, kGreen);  // full, but below the piece's box
  board.SetCell(0, 10, kRed);           // a marker above
  StartWith(4);
  EXPECT_EQ(board.Drop(), 18);  // y from -2 to 16
  EXPECT_EQ(board.Tick(), 1);
  EXPECT_EQ(board.LastDeletedLine(), 4);
  EXPECT_EQ(board.NumberOfPieces(), 1);
  for (int c = 0; c < kTetrisColumns; ++c) EXPECT_FALSE(board.IsEmpty(c, 20)) << c;
  EXPECT_EQ(board.Cell(0, 14), kRed);  // moved down four rows
  EXPECT_EQ(FilledCells(board), 11);
  // The next piece waits at (4, -1), not drawn yet.
  EXPECT_EQ(board.PieceX(), 4);
  EXPECT_EQ(board.PieceY(), -1);
  EXPECT_EQ(board.CurrentKind(), 1);
  EXPECT_FALSE(board.PieceDrawn());
}

TEST_F(TetrisBoardTest, FreeLinesCountsUpToTheLowestEmptyRow) {
  struct Case {
    const char* name;
    std::set<int> empty_rows;
    int expected;
  };
  std::set<int> all;
  for (int r = 0; r < kTetrisRows; ++r) all.insert(r);
  const std::vector<Case> cases = {
      {"rows 0 to 4 empty", {0, 1, 2, 3, 4}, 5},
      {"no empty row", {}, 0},
      {"every row empty", all, 21},
      {"rows 0 to 4 and 9 empty", {0, 1, 2, 3, 4, 9}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board.SetScreenNumber(0);
    for (int r = 0; r < kTetrisRows; ++r)
      if (!c.empty_rows.count(r)) board.SetCell((r * 3) % kTetrisColumns, r, kGreen);
    EXPECT_EQ(board.FreeLines(false), c.expected);
    for (int r = 0; r < kTetrisRows; ++r) EXPECT_FALSE(board.RowOutlined(r));
    EXPECT_EQ(board.FreeLines(true), c.expected);
    for (int r = 0; r < kTetrisRows; ++r)
      EXPECT_EQ(board.RowOutlined(r), c.empty_rows.count(r) == 1) << r;
  }
  // A repaint takes the outlines away.
  board.SetShowBorderColor(true);
  for (int r = 0; r < kTetrisRows; ++r) EXPECT_FALSE(board.RowOutlined(r));
}

TEST_F(TetrisBoardTest, DropBlockFallsOrStays) {
  board.DropBlock(2, -1, kRed);
  EXPECT_EQ(board.Cell(2, 20), kRed);
  board.SetCell(7, 12, kGreen);
  board.DropBlock(7, -1, kRed);
  EXPECT_EQ(board.Cell(7, 11), kRed);
  EXPECT_EQ(board.Cell(7, 12), kGreen);
  // A given row is taken as it is, whatever is there.
  board.DropBlock(7, 12, kRed);
  EXPECT_EQ(board.Cell(7, 12), kRed);
  board.DropBlock(0, 5, kRed);
  EXPECT_EQ(board.Cell(0, 5), kRed);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(FilledCells(board), 4);

  // A block that completes a row clears it.
  FillRows(board, 20, 20, 4, kGreen);
  board.DropBlock(4, -1, kRed);
  EXPECT_EQ(board.LastDeletedLine(), 1);
  EXPECT_EQ(board.Cell(2, 20), board.BackGroundColor());
  EXPECT_EQ(board.Cell(7, 13), kRed);  // what was at row 12 came down one row
}

TEST_F(TetrisBoardTest, OutOfRangeValuesAreRefusedWithAMessage) {
  struct Case {
    const char* name;
    void (*act)(TTetrisBoard&);
    std::string message;
  };
  const std::vector<Case> cases = {
      {"DropBlock column -1", [](TTetrisBoard& b) { b.DropBlock(-1, 0, kRed); }, kMsgOutOfRange},
      {"DropBlock column 10", [](TTetrisBoard& b) { b.DropBlock(10, 0, kRed); }, kMsgOutOfRange},
      {"DropBlock row -2", [](TTetrisBoard& b) { b.DropBlock(0, -2, kRed); }, kMsgOutOfRange},
      {"DropBlock row 21", [](TTetrisBoard& b) { b.DropBlock(0, 21, kRed); }, kMsgOutOfRange},
      {"PushLine hole 10", [](TTetrisBoard& b) { b.PushLine(10, kRed); }, kMsgOutOfRange},
      {"PushLine hole -1", [](TTetrisBoard& b) { b.PushLine(-1, kRed); }, kMsgOutOfRange},
      {"PushLine background", [](TTetrisBoard& b) { b.PushLine(3, kBlack); }, kMsgLineColor},
      {"ScreenNumber 6", [](TTetrisBoard& b) { b.SetScreenNumber(6); }, kMsgOutOfRange},
      {"ScreenNumber -1", [](TTetrisBoard& b) { b.SetScreenNumber(-1); }, kMsgOutOfRange},
      {"NumberOfType 7", [](TTetrisBoard& b) { b.SetNumberOfType(7); }, kMsgOutOfRange},
      {"NumberOfType 16", [](TTetrisBoard& b) { b.SetNumberOfType(16); }, kMsgOutOfRange},
      {"NextPiece 16", [](TTetrisBoard& b) { b.SetNextPiece(16); },
       "There is only 15 [1..15] kind of pieces...16"},
      {"NextPiece 0", [](TTetrisBoard& b) { b.SetNextPiece(0); },
       "There is only 15 [1..15] kind of pieces...0"},
      {"NumberOfPieces", [](TTetrisBoard& b) { b.SetNumberOfPieces(3); }, kMsgReadOnly},
      {"LastDeletedLine", [](TTetrisBoard& b) { b.SetLastDeletedLine(1); }, kMsgReadOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board.SetScreenNumber(5);
    board.SetRandom(Script({}, 3));
    board.SetScreenNumber(1);
    std::vector<TTetrisColor> before;
    for (int col = 0; col < kTetrisColumns; ++col)
      for (int r = 0; r < kTetrisRows; ++r) before.push_back(board.Cell(col, r));
    messages.clear();
    c.act(board);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
    std::vector<TTetrisColor> after;
    for (int col = 0; col < kTetrisColumns; ++col)
      for (int r = 0; r < kTetrisRows; ++r) after.push_back(board.Cell(col, r));
    EXPECT_EQ(before, after);
    EXPECT_EQ(board.ScreenNumber(), 1);
    EXPECT_EQ(board.NumberOfType(), 8);
    EXPECT_EQ(board.NextPiece(), 1);
    EXPECT_EQ(board.NumberOfPieces(), 0);
    EXPECT_EQ(board.LastDeletedLine(), 0);
  }
  // Setting a read-only property to its value is accepted silently; limits are accepted.
  messages.clear();
  board.SetNumberOfPieces(0);
  board.SetLastDeletedLine(0);
  board.SetNumberOfType(15);
  board.SetNextPiece(15);
  board.SetScreenNumber(0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(board.NumberOfType(), 15);
  EXPECT_EQ(board.NextPiece(), 15);
}

TEST_F(TetrisBoardTest, PushLineAddsALineWithAHole) {
  board.SetCell(5, 0, kRed);   // lost
  board.SetCell(6, 1, kRed);   // comes to row 0
  board.SetCell(6, 20, kRed);  // comes to row 19
  board.PushLine(3, kGreen);
  for (int c = 0; c < kTetrisColumns; ++c)
    EXPECT_EQ(board.Cell(c, 20), c == 3 ? board.BackGroundColor() : kGreen) << c;
  EXPECT_EQ(board.Cell(6, 0), kRed);
  EXPECT_EQ(board.Cell(6, 19), kRed);
  EXPECT_EQ(FilledCells(board), 11);
  EXPECT_TRUE(messages.empty());
}

TEST_F(TetrisBoardTest, StartScreens) {
  const auto cells_of = [](const TTetrisBoard& b) {
    std::set<std::pair<int, int>> cells;
    for (int c = 0; c < kTetrisColumns; ++c)
      for (int r = 0; r < kTetrisRows; ++r)
        if (!b.IsEmpty(c, r)) cells.insert({c, r});
    return cells;
  };
  std::set<std::pair<int, int>> screen1, screen2, screen4, screen5;
  for (int r = 13; r <= 20; ++r) screen1.insert({0, r}), screen1.insert({9, r});
  screen2 = screen1;
  for (int r = 15; r <= 20; ++r) screen2.insert({3, r}), screen2.insert({6, r});
  for (int r = 11; r <= 20; ++r) screen4.insert({r - 11, r}), screen4.insert({20 - r, r});
  for (int r = 15; r <= 20; ++r)
    for (int c = 0; c < kTetrisColumns; ++c)
      if ((c + r) % 2 == 0) screen5.insert({c, r});

  board.SetRandom(MakeSeededRandom(3));
  board.SetCell(4, 4, kRed);  // setting a screen empties the board first
  board.SetScreenNumber(0);
  EXPECT_TRUE(cells_of(board).empty());
  board.SetScreenNumber(1);
  EXPECT_EQ(cells_of(board), screen1);
  board.SetScreenNumber(2);
  EXPECT_EQ(cells_of(board), screen2);
  board.SetScreenNumber(4);
  EXPECT_EQ(cells_of(board), screen4);
  EXPECT_EQ(screen4.size(), 20u);
  board.SetScreenNumber(5);
  EXPECT_EQ(cells_of(board), screen5);
  // Every block takes a colour of the table.
  for (const auto& [c, r] : screen5) {
    const TTetrisColor cell = board.Cell(c, r);
    EXPECT_NE(std::find(kTetrisRandomColors.begin(), kTetrisRandomColors.end(), cell),
              kTetrisRandomColors.end());
  }

  // Screen 3: 21 random blocks in columns 0..8 and rows 16..20; later ones may fall on earlier.
  board.SetScreenNumber(3);
  const auto random_cells = cells_of(board);
  EXPECT_GE(random_cells.size(), 1u);
  EXPECT_LE(random_cells.size(), 21u);
  for (const auto& [c, r] : random_cells) {
    EXPECT_LE(c, 8);
    EXPECT_GE(r, 16);
  }
  board.SetRandom(Script({}, 2));  // every block at column 2, row 18
  board.SetScreenNumber(3);
  EXPECT_EQ(cells_of(board), (std::set<std::pair<int, int>>{{2, 18}}));

  // NewGame lays the pattern over what the board holds.
  board.SetScreenNumber(0);
  board.SetCell(4, 4, kRed);
  board.SetScreenNumber(1);
  board.SetCell(4, 4, kRed);
  board.NewGame();
  auto expected = screen1;
  expected.insert({4, 4});
  EXPECT_EQ(cells_of(board), expected);
  EXPECT_EQ(board.ScreenNumber(), 1);
}

TEST_F(TetrisBoardTest, BackgroundColourRecoloursEmptyCellsOnly) {
  StartWith(1);
  int repaints = 0;
  board.SetChangeHook([&](TTetrisBoard::TChange change) {
    if (change == TTetrisBoard::TChange::kRepaint) ++repaints;
  });
  board.SetCell(3, 20, kRed);
  board.SetBackGroundColor(kBlack);  // unchanged: nothing happens
  EXPECT_EQ(repaints, 0);
  board.SetBackGroundColor(kWhite);
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(board.Cell(3, 20), kRed);
  EXPECT_FALSE(board.IsEmpty(3, 20));
  EXPECT_EQ(board.Cell(0, 0), kWhite);
  EXPECT_TRUE(board.IsEmpty(0, 0));
  EXPECT_EQ(FilledCells(board), 1);
  // The piece box: empty cells white, the blue blocks kept.
  EXPECT_EQ(board.Box()[0][0], kWhite);
  EXPECT_EQ(board.Box()[1][1], (TTetrisColor{0, 0, 255}));
  EXPECT_EQ(BoxCells(board, board.Box()), 4);
}

TEST_F(TetrisBoardTest, OneColourFlagStaysOn) {
  struct Step {
    bool border_call;  // true: SetShowBorderColor, else SetShowFillColor
    bool value;
    bool border;
    bool fill;
  };
  // The control starts with both off.
  EXPECT_FALSE(board.ShowBorderColor());
  EXPECT_FALSE(board.ShowFillColor());
  const std::vector<Step> steps = {
      {false, false, true, false},  // fill off while border off: outlines
      {false, true, true, true},   {true, false, false, true}, {false, false, true, false},
      {true, true, true, false},   {true, false, false, true},
  };
  for (const Step& s : steps) {
    if (s.border_call)
      board.SetShowBorderColor(s.value);
    else
      board.SetShowFillColor(s.value);
    EXPECT_EQ(board.ShowBorderColor(), s.border);
    EXPECT_EQ(board.ShowFillColor(), s.fill);
  }
}

TEST_F(TetrisBoardTest, NoPieceBeforeTheFirstNewGame) {
  EXPECT_EQ(board.CurrentKind(), 0);
  EXPECT_EQ(board.Drop(), 0);  // must end although an empty box fits everywhere
  EXPECT_FALSE(board.MoveLeft());
  EXPECT_FALSE(board.MoveRight());
  board.RotateLeft();
  board.RotateRight();
  EXPECT_EQ(board.Tick(), 0);
  EXPECT_EQ(FilledCells(board), 0);
  board.SetNextPiece(4);  // no falling piece to rebuild
  EXPECT_EQ(BoxCells(board, board.Box()), 0);
}

TEST_F(TetrisBoardTest, PieceColouredLikeTheBackgroundStillLands) {
  // A blue background makes kind 1 invisible: its box is empty and fits everywhere.
  board.SetBackGroundColor({0, 0, 255});
  StartWith(1);
  EXPECT_EQ(BoxCells(board, board.Box()), 0);
  int result = 0;
  int ticks = 0;
  while ((result = board.Tick()) == 0 && ticks < 100) ++ticks;
  EXPECT_EQ(result, 1);
  EXPECT_LT(ticks, 30);
  EXPECT_EQ(FilledCells(board), 0);
}

TEST_F(TetrisBoardTest, TickMovesLandsAndBlocks) {
  StartWith(4);
  EXPECT_EQ(board.Tick(), 0);
  EXPECT_EQ(board.PieceY(), -1);
  EXPECT_TRUE(board.PieceDrawn());
  // Landing with blocks above the board: those blocks are lost; the next piece is blocked.
  board.SetCell(5, 3, kGreen);
  EXPECT_EQ(board.Tick(), 2);  // kind 4 lands in rows -1..2, kind 1 cannot enter row 1
  EXPECT_EQ(board.Cell(5, 0), (TTetrisColor{255, 0, 0}));
  EXPECT_EQ(board.Cell(5, 2), (TTetrisColor{255, 0, 0}));
  EXPECT_EQ(FilledCells(board), 4);
  EXPECT_EQ(board.NumberOfPieces(), 1);
  EXPECT_EQ(board.CurrentKind(), 1);
}

TEST_F(TetrisBoardTest, NextPieceRebuildsTheFallingPiece) {
  StartWith(4);
  board.Tick();
  board.Tick();
  board.Tick();
  board.RotateLeft();
  board.SetNextPiece(9);
  EXPECT_EQ(board.NextPiece(), 9);
  EXPECT_NE(board.Box()[1][0], board.BackGroundColor());  // upright again
  EXPECT_EQ(board.Box()[0][2], board.BackGroundColor());
  // With the preview shown the next box follows.
  board.SetShowNextpiece(true);
  EXPECT_EQ(BoxCells(board, board.NextBox()), 7);
  board.SetNextPiece(12);
  EXPECT_EQ(BoxCells(board, board.NextBox()), 12);
}

}  // namespace
}  // namespace hv
