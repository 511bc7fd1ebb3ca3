// Crash injection over a container database (tests/support/crash_harness.h): a sample of the
// crash points of the scripted changes, the process killed and the machine stopped. All of
// them run in bench/crash_recovery.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/engine/table/data_manager_fixture.h"
#include "tests/support/crash_harness.h"

namespace hv {
namespace {

class CrashRecoveryTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    testing::PinLocale();
    dir_ = testing::MakeTempDir();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
};

TEST_P(CrashRecoveryTest, EveryCompletedChangeAndNothingElseSurvives) {
  const bool machine = GetParam();
  // Every 7th crash point: the script's changes each get several.
  const crash::TFigures f = crash::Sweep(dir_, 1, 7, machine);
  for (const std::string& fault : f.first_faults) ADD_FAILURE() << fault;
  std::printf("%lld disk operations, %lld crash points tried, %lld rolled back, %lld violations\n",
              static_cast<long long>(f.operations), static_cast<long long>(f.crash_points),
              static_cast<long long>(f.rolled_back), static_cast<long long>(f.violations));
  EXPECT_GT(f.crash_points, 20);
  EXPECT_GT(f.rolled_back, 0);
  EXPECT_EQ(f.violations, 0);
}

INSTANTIATE_TEST_SUITE_P(Stops, CrashRecoveryTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "MachineStopped" : "ProcessKilled";
                         });

}  // namespace
}  // namespace hv
