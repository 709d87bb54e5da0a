#include "cli/exit_codes.h"

namespace quorvane {

int ExitCodeFor(OutcomeCode code) {
  // Every code is listed, so that a new one gets its exit code chosen.
  switch (code) {
    case OutcomeCode::kComplete:
    case OutcomeCode::kMd5Match:
      return kExitSuccess;
    case OutcomeCode::kMd5Mismatch:
      return kExitIntegrity;
    case OutcomeCode::kAborted:
    case OutcomeCode::kStopped:
      return kExitInterrupted;
    case OutcomeCode::kNone:
    case OutcomeCode::kNotInitialised:
    case OutcomeCode::kBusy:
    case OutcomeCode::kCannotOpen:
    case OutcomeCode::kSymbolicLink:
    case OutcomeCode::kUnsupportedAddress:
    case OutcomeCode::kHostNotFound:
    case OutcomeCode::kCannotConnect:
    case OutcomeCode::kConnectTimedOut:
    case OutcomeCode::kTlsFailed:
    case OutcomeCode::kReplyBroken:
    case OutcomeCode::kHttpError:
    case OutcomeCode::kNoRanges:
    case OutcomeCode::kLengthUnknown:
    case OutcomeCode::kInvalidRange:
    case OutcomeCode::kRangeMismatch:
    case OutcomeCode::kEncoded:
    case OutcomeCode::kBodyLengthMismatch:
    case OutcomeCode::kTotalChanged:
    case OutcomeCode::kLocalLengthDiffers:
    case OutcomeCode::kWriteFailed:
    case OutcomeCode::kTimedOut:
    case OutcomeCode::kMd5Unreadable:
      break;
  }
  return kExitFailure;
}

}  // namespace quorvane
