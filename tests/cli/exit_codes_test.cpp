/*
 * Checks ExitCodeFor by calling it directly, with no process or server involved. The first test
 * walks the numeric values of the outcome enum and compares each with a full table; the second
 * repeats, in words, the outcomes a page request can fail with. Those causes stand in both tables,
 * so changing the exit code of one means changing it twice.
 */
#include "cli/exit_codes.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvane::test {
namespace {

// One exit code per class of cause; a code missing here fails, so each new one is placed.
TEST(ExitCodeFor, GivesEachOutcomeTheExitCodeOfItsCause) {
  using enum OutcomeCode;
  const std::map<OutcomeCode, int> expected = {
      {kNone, 1},
      {kComplete, 0},
      {kNotInitialised, 1},
      {kBusy, 1},
      {kCannotOpen, 3},
      {kSymbolicLink, 3},
      {kFileInUse, 3},
      {kFolderIsFile, 3},
      {kAccessDenied, 3},
      {kNoSpace, 3},
      {kTooLargeForFat, 3},
      {kUnsupportedAddress, 1},
      {kHostNotFound, 4},
      {kCannotConnect, 4},
      {kConnectTimedOut, 4},
      {kTlsFailed, 4},
      {kReplyBroken, 4},
      {kHttpError, 5},
      {kInsecureRedirect, 5},
      {kNoRanges, 5},
      {kLengthUnknown, 5},
      {kInvalidRange, 6},
      {kRangeMismatch, 6},
      {kEncoded, 5},
      {kBodyLengthMismatch, 6},
      {kTotalChanged, 6},
      {kLocalLengthDiffers, 6},
      {kShareChanged, 6},
      {kNoNewAddress, 5},
      {kNotAPrefix, 3},
      {kWriteFailed, 3},
      {kTimedOut, 4},
      {kAborted, 130},
      {kReplyTooLarge, 1},
      {kStopped, 130},
      {kMd5Match, 0},
      {kMd5Mismatch, 6},
      {kMd5Unreadable, 3},
  };
  // Relies on the enumerators running from 0 to kLastOutcomeCode without gaps: the number of a gap
  // would not be in the table and would fail. An outcome placed beyond kLastOutcomeCode is not
  // visited.
  for (int i = 0; i <= static_cast<int>(kLastOutcomeCode); ++i) {
    const auto code = static_cast<OutcomeCode>(i);
    const auto found = expected.find(code);
    // Stops the test here, because the next check dereferences the iterator.
    ASSERT_NE(found, expected.end()) << "code " << i;
    EXPECT_EQ(ExitCodeFor(code), found->second) << "code " << i;
  }
}

// `fetch` and `resolve` end with the exit code of the cause their page request failed for, as
// README's table gives it.
TEST(ExitCodeFor, GivesEachCauseOfAFailedPageRequestItsExitCode) {
  using enum OutcomeCode;
  // kNone is listed although nothing went wrong in transport: a reply that arrives without a body
  // still has to end in 1, not 0.
  const struct {
    const char* what;
    OutcomeCode cause;
    int exitCode;
  } cases[] = {
      {"an address with no usable host, port or scheme", kUnsupportedAddress, 1},
      {"no such name", kHostNotFound, 4},
      {"nothing listens", kCannotConnect, 4},
      {"no connection in time", kConnectTimedOut, 4},
      {"no secure connection", kTlsFailed, 4},
      {"a reply cut short or not HTTP", kReplyBroken, 4},
      {"a reply beyond its time limit", kTimedOut, 4},
      {"a body beyond its size limit", kReplyTooLarge, 1},
      {"an error status without a body", kHttpError, 5},
      {"a reply without a body", kNone, 1},
      {"abandoned", kAborted, 130},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ExitCodeFor(c.cause), c.exitCode);
  }
}

}  // namespace
}  // namespace quorvane::test
