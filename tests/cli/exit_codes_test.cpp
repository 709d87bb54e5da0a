#include "cli/exit_codes.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvane::test {
namespace {

// The exit codes scripts rely on; every other way a download ends is a failure.
TEST(ExitCodeFor, GivesEachOutcomeItsDocumentedExitCode) {
  const std::map<OutcomeCode, int> notFailures = {
      {OutcomeCode::kComplete, 0},  {OutcomeCode::kMd5Match, 0},  {OutcomeCode::kMd5Mismatch, 6},
      {OutcomeCode::kAborted, 130}, {OutcomeCode::kStopped, 130},
  };
  for (int i = 0; i <= static_cast<int>(kLastOutcomeCode); ++i) {
    const auto code = static_cast<OutcomeCode>(i);
    const auto special = notFailures.find(code);
    EXPECT_EQ(ExitCodeFor(code), special == notFailures.end() ? 1 : special->second)
        << "code " << i;
  }
}

}  // namespace
}  // namespace quorvane::test
