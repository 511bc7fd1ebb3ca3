// The generator's random numbers: a fixed algorithm (32-bit Mersenne Twister) with its own
// range reduction, so one seed gives the same catalogue on every platform and library.
#pragma once

#include <cstdint>
#include <random>
#include <span>

namespace hv {

class TCatalogueRandom {
 public:
  explicit TCatalogueRandom(uint32_t seed) : engine_(seed) {}
  // 0 .. n-1 (0 when n <= 0).
  int32_t Below(int32_t n) {
    if (n <= 0) return 0;
    return static_cast<int32_t>(engine_() % static_cast<uint32_t>(n));
  }
  // lo .. hi inclusive.
  int32_t Between(int32_t lo, int32_t hi) { return lo + Below(hi - lo + 1); }
  // True in `percent` of 100 draws.
  bool Chance(int32_t percent) { return Below(100) < percent; }
  template <typename T>
  const T& Pick(std::span<const T> items) {
    return items[static_cast<size_t>(Below(static_cast<int32_t>(items.size())))];
  }
  uint32_t Next() { return engine_(); }

 private:
  std::mt19937 engine_;
};

}  // namespace hv
