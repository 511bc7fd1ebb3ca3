// Random numbers of the falling-blocks game. A generator is a function returning a uniform
// draw from 0 to n - 1; the game takes it from outside so that tests can replay a game.
#pragma once

#include <cstdint>
#include <functional>

namespace hv {

using TRandomFn = std::function<int(int n)>;

// A Mersenne-Twister generator seeded with `seed`.
TRandomFn MakeSeededRandom(std::uint32_t seed);

// A generator seeded from the clock (what the program uses).
TRandomFn MakeClockSeededRandom();

}  // namespace hv
