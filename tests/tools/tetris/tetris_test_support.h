// Helpers shared by the game's tests: scripted random generators and board arrangement.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "tools/tetris/tetris_board.h"

namespace hv::tetris_test {

// Hands out `values` in order (each brought into 0..n-1), then `fallback` (also brought into
// range) for ever.
inline TRandomFn Script(std::vector<int> values, int fallback = 0) {
  auto queue = std::make_shared<std::deque<int>>(values.begin(), values.end());
  return [queue, fallback](int n) {
    int v = fallback;
    if (!queue->empty()) {
      v = queue->front();
      queue->pop_front();
    }
    return n <= 0 ? 0 : v % n;
  };
}

// Kind 4 for every piece drawn while NumberOfType is 8, 0 for every other draw.
inline TRandomFn AlwaysKind4() {
  return [](int n) { return n == 7 ? 3 : 0; };
}

inline constexpr TTetrisColor kRed{255, 0, 0};
inline constexpr TTetrisColor kGreen{0, 128, 0};
inline constexpr TTetrisColor kWhite{255, 255, 255};
inline constexpr TTetrisColor kBlack{0, 0, 0};

inline void ClearBoard(TTetrisBoard& board) {
  for (int c = 0; c < kTetrisColumns; ++c)
    for (int r = 0; r < kTetrisRows; ++r) board.SetCell(c, r, board.BackGroundColor());
}

// Fills rows first..last completely except `hole` (-1: no hole).
inline void FillRows(TTetrisBoard& board, int first, int last, int hole, TTetrisColor color) {
  for (int r = first; r <= last; ++r)
    for (int c = 0; c < kTetrisColumns; ++c)
      if (c != hole) board.SetCell(c, r, color);
}

inline int FilledCells(const TTetrisBoard& board) {
  int n = 0;
  for (int c = 0; c < kTetrisColumns; ++c)
    for (int r = 0; r < kTetrisRows; ++r) n += board.IsEmpty(c, r) ? 0 : 1;
  return n;
}

inline int BoxCells(const TTetrisBoard& board, const TTetrisBoard::TBox& box) {
  int n = 0;
  for (const auto& column : box)
    for (const auto& cell : column) n += cell == board.BackGroundColor() ? 0 : 1;
  return n;
}

}  // namespace hv::tetris_test
