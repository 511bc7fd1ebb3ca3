// Crash injection over every crash point of the scripted changes (tests/support/crash_harness.h),
// the process killed and the machine stopped, at growing memo lengths until at least MIN crash
// points were tried. Prints the crash points tried, how many reopens rolled a change back and
// the violations found (0 expected); exits non-zero on any violation.
//
//   build/bench/bin/bench_crash_recovery [MIN]   (default 10000)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/crash_harness.h"

int main(int argc, char** argv) {
  const long long wanted = argc > 1 ? std::atoll(argv[1]) : 10000;
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("hv-crash-" + std::to_string(::getpid())))
          .string();
  hv::crash::TFigures total;
  for (int scale = 1; total.crash_points < wanted; ++scale) {
    for (const bool machine : {false, true}) {
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      const hv::crash::TFigures f = hv::crash::Sweep(dir, static_cast<size_t>(scale), 1, machine);
      std::printf(
          "memos x%d, %s: %lld disk operations, %lld crash points, %lld rolled back, "
          "%lld violations\n",
          scale, machine ? "machine stopped" : "process killed",
          static_cast<long long>(f.operations), static_cast<long long>(f.crash_points),
          static_cast<long long>(f.rolled_back), static_cast<long long>(f.violations));
      for (const std::string& fault : f.first_faults) std::printf("  %s\n", fault.c_str());
      std::fflush(stdout);
      total.crash_points += f.crash_points;
      total.rolled_back += f.rolled_back;
      total.violations += f.violations;
    }
  }
  std::filesystem::remove_all(dir);
  std::printf("total: %lld crash points tried, %lld rolled back, %lld violations\n",
              static_cast<long long>(total.crash_points), static_cast<long long>(total.rolled_back),
              static_cast<long long>(total.violations));
  return total.violations == 0 ? 0 : 1;
}
