// Timing of benchmark phases: wall clock and the process's CPU time side by side. On a
// machine shared with other work the wall clock says little, so both are printed.
#pragma once

#include <time.h>

#include <chrono>
#include <functional>

namespace hv::bench {

// CPU milliseconds (user + system) of the process so far.
inline double CpuMillis() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Time {
  double wall = 0;
  double cpu = 0;
};

// Runs `f` once and returns how long it took.
inline Time Millis(const std::function<void()>& f) {
  const double cpu = CpuMillis();
  const auto start = std::chrono::steady_clock::now();
  f();
  return {
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
      CpuMillis() - cpu};
}

}  // namespace hv::bench
