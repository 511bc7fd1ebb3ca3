#include "tools/tetris/tetris_game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tetris_test_support.h"

namespace hv {
namespace {

using namespace tetris_test;

class TetrisGameTest : public ::testing::Test {
 protected:
  TetrisGameTest() {
    game.SetMessageHook([this](const std::string& text) { OnMessage(text); });
    board.SetMessageHook([this](const std::string& text) { messages.push_back(text); });
    board.SetShowFillColor(true);
  }

  virtual void OnMessage(const std::string& text) { messages.push_back(text); }

  // Lets the falling upright kind-4 piece (column 5) clear `rows` full rows at the bottom: the
  // board is emptied, rows 21 - rows .. 20 are filled except column 5, the piece is dropped
  // and the timer event lands it.
  void LandClearing(int rows) {
    ASSERT_EQ(board.CurrentKind(), 4);
    ClearBoard(board);
    FillRows(board, kTetrisRows - rows, kTetrisRows - 1, 5, kGreen);
    const int total = game.LineTotal();
    game.ButtonClick(kButtonDown);
    game.TimerEvent();
    // (LastDeletedLine may already tell of an obstacle block by now.)
    ASSERT_EQ(game.LineTotal(), total + rows);
  }

  TTetrisBoard board;
  TTetrisGame game{board};
  std::vector<std::string> messages;
};

TEST_F(TetrisGameTest, NewGameStartsOverAtAnyTime) {
  board.SetRandom(AlwaysKind4());
  board.SetScreenNumber(2);
  game.NewGame();
  EXPECT_TRUE(game.TimerEnabled());
  EXPECT_EQ(game.TimerInterval(), 1000);
  EXPECT_EQ(board.ScreenNumber(), 0);
  EXPECT_EQ(FilledCells(board), 0);
  EXPECT_EQ(board.CurrentKind(), 4);
  LandClearing(4);
  LandClearing(4);
  ASSERT_EQ(game.Level(), 1);
  game.NewGame();
  EXPECT_EQ(game.Score(), 0);
  EXPECT_EQ(game.Level(), 0);
  EXPECT_EQ(game.LineTotal(), 0);
  EXPECT_EQ(game.TimerInterval(), 1000);
  EXPECT_EQ(board.ScreenNumber(), 0);
  EXPECT_EQ(FilledCells(board), 0);
  EXPECT_EQ(game.Shown().pieces, 0);
  EXPECT_EQ(game.Shown().deleted, 0);
  EXPECT_EQ(game.Shown().level, 0);
  EXPECT_EQ(game.Shown().score, 0);
}

TEST_F(TetrisGameTest, ScoreCountsFreeLinesDropAndRows) {
  board.SetRandom(AlwaysKind4());
  game.NewGame();
  ClearBoard(board);
  FillRows(board, 19, 20, 5, kGreen);
  game.ButtonClick(kButtonDown);  // y from -2 to 17: 19 rows
  EXPECT_EQ(game.Score(), 19);
  EXPECT_EQ(game.Shown().score, 0);  // shown at the next timer event
  game.TimerEvent();
  // Two rows cleared; the piece's two upper blocks stay at rows 19 and 20 of column 5, so
  // rows 0..18 are free: + 19, + 2 x 4 x 1.
  EXPECT_EQ(game.Score(), 19 + 19 + 8);
  EXPECT_EQ(game.LineTotal(), 2);
  EXPECT_EQ(game.Shown().score, game.Score());
  EXPECT_EQ(game.Shown().pieces, 1);
  EXPECT_EQ(game.Shown().deleted, 2);
  // A timer event that only moves the piece changes nothing but refreshes the score.
  game.TimerEvent();
  EXPECT_EQ(game.Score(), 46);
  EXPECT_EQ(board.PieceY(), 0);
}

class LevelChangeTest : public TetrisGameTest {
 protected:
  void OnMessage(const std::string& text) override {
    messages.push_back(text);
    timer_during_message.push_back(game.TimerEnabled());
    int outlined = 0;
    for (int r = 0; r < kTetrisRows; ++r) outlined += board.RowOutlined(r) ? 1 : 0;
    outlined_during_message.push_back(outlined);
  }
  std::vector<bool> timer_during_message;
  std::vector<int> outlined_during_message;
};

TEST_F(LevelChangeTest, EightLinesRaiseTheLevelSevenDoNot) {
  board.SetRandom(AlwaysKind4());
  game.NewGame();
  LandClearing(4);
  LandClearing(3);
  EXPECT_EQ(game.LineTotal(), 7);
  EXPECT_EQ(game.Level(), 0);
  EXPECT_EQ(game.TimerInterval(), 1000);
  EXPECT_TRUE(messages.empty());
  const int score_before = game.Score();

  LandClearing(1);  // row 20 cleared; the piece's three upper blocks remain in rows 18..20
  EXPECT_EQ(game.Shown().deleted, 1);
  EXPECT_EQ(game.LineTotal(), 8);
  EXPECT_EQ(game.Level(), 1);
  EXPECT_EQ(game.Shown().level, 1);
  EXPECT_EQ(game.TimerInterval(), 800);
  EXPECT_TRUE(game.TimerEnabled());
  ASSERT_EQ(messages, (std::vector<std::string>{"Changing level...\rFree lines = 18"}));
  EXPECT_FALSE(timer_during_message[0]);
  EXPECT_EQ(outlined_during_message[0], 18);
  // Screen 1 replaced the board; the score used the level before the landing.
  EXPECT_EQ(board.ScreenNumber(), 1);
  EXPECT_EQ(FilledCells(board), 16);
  for (int r = 13; r <= 20; ++r) EXPECT_FALSE(board.IsEmpty(0, r) || board.IsEmpty(9, r)) << r;
  EXPECT_EQ(game.Score(),
            score_before + 18 /* drop from row -1 */ + 18 /* free lines */ + 1 * 4 * 1);
}

TEST_F(LevelChangeTest, LevelsFollowTheTableOneAtATime) {
  struct Expect {
    int landings;
    int level;
    int interval;
    int screen;
  };
  // Four rows per landing: line totals 4, 8, 12, ...
  const std::vector<Expect> expected = {
      {1, 0, 1000, 0}, {2, 1, 800, 1},  {4, 1, 800, 1},  {5, 2, 650, 2},
      {9, 3, 500, 3},  {11, 4, 350, 4}, {14, 5, 200, 5}, {17, 6, 150, 0},
  };
  board.SetRandom(AlwaysKind4());
  game.NewGame();
  int landings = 0;
  for (const Expect& e : expected) {
    while (landings < e.landings) {
      LandClearing(4);
      ++landings;
      if (landings < 17) {
        // No obstacles below level 6: no grey block anywhere.
        for (int c = 0; c < kTetrisColumns; ++c)
          for (int r = 0; r < kTetrisRows; ++r)
            ASSERT_NE(board.Cell(c, r), TTetrisGame::kObstacleGrey) << c << "," << r;
      }
    }
    SCOPED_TRACE(landings);
    EXPECT_EQ(game.Level(), e.level);
    EXPECT_EQ(game.TimerInterval(), e.interval);
    EXPECT_EQ(board.ScreenNumber(), e.screen);
  }
  EXPECT_EQ(messages.size(), 6u);
  for (bool running : timer_during_message) EXPECT_FALSE(running);

  // Level 6 laid screen 0, then the obstacle step dropped a grey block (draws of 0: column 0).
  EXPECT_EQ(board.ScreenNumber(), 0);
  EXPECT_EQ(FilledCells(board), 1);
  EXPECT_EQ(board.Cell(0, 20), TTetrisGame::kObstacleGrey);
  EXPECT_TRUE(game.TimerEnabled());
}

// With line total 68 (a = 30, h = 15) a draw of 15 drops a block, 16 does not.
TEST_F(TetrisGameTest, ObstacleDrawAgainstHalfOfA) {
  for (const int draw : {15, 16}) {
    SCOPED_TRACE(draw);
    int obstacle_draw = 0;
    board.SetRandom([&obstacle_draw](int n) {
      if (n == 7) return 3;
      if (n == 30) return obstacle_draw;
      return 0;
    });
    game.NewGame();
    for (int i = 0; i < 16; ++i) LandClearing(4);
    obstacle_draw = draw;
    LandClearing(4);
    ASSERT_EQ(game.Level(), 6);
    EXPECT_EQ(FilledCells(board), draw <= 15 ? 1 : 0);
  }
}

TEST_F(TetrisGameTest, ObstaclesOfLevelsEightAndNine) {
  board.SetRandom(AlwaysKind4());
  game.NewGame();
  for (int i = 0; i < 25; ++i) LandClearing(4);  // 100 lines: level 8
  ASSERT_EQ(game.Level(), 8);
  // Level 8, a = 20: the block falls to (0, 20), then the line push lifts it to row 19 and
  // adds a line of (55, 55, 55) with the hole in column 0; nothing at a fixed row.
  ClearBoard(board);
  board.Drop();
  game.TimerEvent();
  EXPECT_EQ(game.Level(), 8);
  EXPECT_EQ(board.Cell(0, 19), TTetrisGame::kObstacleGrey);
  for (int c = 1; c < kTetrisColumns; ++c) EXPECT_EQ(board.Cell(c, 20), (TTetrisColor{55, 55, 55}));
  EXPECT_TRUE(board.IsEmpty(0, 20));
  EXPECT_TRUE(board.IsEmpty(0, 1));

  for (int i = 0; i < 5; ++i) LandClearing(4);  // 120 lines: level 9
  ASSERT_EQ(game.Level(), 9);
  EXPECT_EQ(board.Cell(0, 19), TTetrisGame::kObstacleGrey);
  EXPECT_EQ(board.Cell(0, 1), TTetrisGame::kObstacleGrey);  // row 1 + 0, stays there
}

TEST_F(TetrisGameTest, DropBeforeTheFirstNewGame) {
  game.ButtonClick(kButtonDown);
  game.ButtonClick(kButtonLeft);
  game.ButtonClick(kButtonRotate);
  game.ButtonClick(kButtonRight);
  game.ButtonClick(99);  // no such button
  EXPECT_EQ(game.Score(), 0);
  EXPECT_FALSE(game.TimerEnabled());
  EXPECT_EQ(FilledCells(board), 0);
}

TEST_F(TetrisGameTest, SeededGamesEndInYouLose) {
  for (std::uint32_t seed : {1u, 2u, 3u, 42u, 2016u}) {
    SCOPED_TRACE(seed);
    messages.clear();
    board.SetRandom(MakeSeededRandom(seed));
    auto player = MakeSeededRandom(seed + 100);
    game.NewGame();
    int events = 0;
    while (game.TimerEnabled() && events < 200000) {
      // A player pressing buttons at random between timer events.
      const int presses = player(3);
      for (int i = 0; i < presses; ++i) {
        static constexpr int kButtons[] = {kButtonLeft, kButtonRight, kButtonRotate, kButtonDown};
        game.ButtonClick(kButtons[player(4)]);
      }
      game.TimerEvent();
      ++events;
    }
    EXPECT_FALSE(game.TimerEnabled());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), kMsgYouLose);
    EXPECT_GT(board.NumberOfPieces(), 3);
    // Blocked: the buttons still act on the last piece, nothing lands.
    const int pieces = board.NumberOfPieces();
    game.ButtonClick(kButtonDown);
    game.ButtonClick(kButtonLeft);
    EXPECT_EQ(board.NumberOfPieces(), pieces);
    game.CloseGame();
    EXPECT_FALSE(game.TimerEnabled());
  }
}

}  // namespace
}  // namespace hv
