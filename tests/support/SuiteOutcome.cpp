// A suite runs as one test process. When every case it ran was skipped (a
// desktop test without an X server, say), the process ends with 77, which
// CTest reports as a skip; a suite in which any case passed or failed ends as
// GoogleTest says.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kAllSkipped = 77;

class SuiteOutcome : public testing::EmptyTestEventListener {
  void OnTestProgramEnd(const testing::UnitTest& test) override {
    if (test.Passed() && test.test_to_run_count() > 0 && test.successful_test_count() == 0 &&
        test.skipped_test_count() == test.test_to_run_count()) {
      std::fflush(nullptr);
      _exit(kAllSkipped);
    }
  }
};

// GoogleTest owns the listener from here on.
const bool kListening = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new SuiteOutcome);
  return true;
}();

}  // namespace
