// Default environment of the GoogleTest executables, so a test run straight from CTest or
// the executable finds the source tree. Values set by the caller (scripts/test.sh) win.
#include <cstdlib>

namespace {

struct TestEnvironmentDefaults {
  TestEnvironmentDefaults() {
    setenv("HV_SOURCE_DIR", HV_TEST_SOURCE_DIR, 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
};

const TestEnvironmentDefaults defaults;

}  // namespace
