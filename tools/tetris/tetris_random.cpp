/*
 * Builds uniform draw functions over a Mersenne Twister, seeded explicitly or from two clocks.
 */
#include "tools/tetris/tetris_random.h"

#include <chrono>
#include <memory>
#include <random>

namespace hv {

TRandomFn MakeSeededRandom(std::uint32_t seed) {
  // Shared so every copy of the returned function advances one sequence; n <= 1 gives 0 without
  // drawing.
  auto engine = std::make_shared<std::mt19937>(seed);
  return [engine](int n) {
    if (n <= 1) return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(*engine);
  };
}

TRandomFn MakeClockSeededRandom() {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count() ^
                     std::chrono::system_clock::now().time_since_epoch().count();
  return MakeSeededRandom(static_cast<std::uint32_t>(ticks ^ (ticks >> 32)));
}

}  // namespace hv
