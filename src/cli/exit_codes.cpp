/*
 * Turns the way a transfer, an MD5 check or a page fetch ended into the process's exit code,
 * through one stateless switch that falls back to the general failure code.
 */
#include "cli/exit_codes.h"

namespace quorvane {

int ExitCodeFor(OutcomeCode code) {
  // Every code is listed, so that a new one gets its exit code chosen.
  switch (code) {
    case OutcomeCode::kComplete:
    case OutcomeCode::kMd5Match:
      return kExitSuccess;
    case OutcomeCode::kCannotOpen:
    case OutcomeCode::kSymbolicLink:
    case OutcomeCode::kNotAPrefix:
    case OutcomeCode::kFileInUse:
    case OutcomeCode::kFolderIsFile:
    case OutcomeCode::kAccessDenied:
    case OutcomeCode::kNoSpace:
    case OutcomeCode::kTooLargeForFat:
    case OutcomeCode::kWriteFailed:
    case OutcomeCode::kMd5Unreadable:
      return kExitLocalFile;
    case OutcomeCode::kHostNotFound:
    case OutcomeCode::kCannotConnect:
    case OutcomeCode::kConnectTimedOut:
    case OutcomeCode::kTlsFailed:
    case OutcomeCode::kReplyBroken:
    case OutcomeCode::kTimedOut:
      return kExitNetwork;
    // An empty reply with status 404 reaches this group from RunFetch and exits with 5.
    case OutcomeCode::kHttpError:
    case OutcomeCode::kInsecureRedirect:
    case OutcomeCode::kNoRanges:
    case OutcomeCode::kEncoded:
    case OutcomeCode::kLengthUnknown:
    case OutcomeCode::kNoNewAddress:
      return kExitServerRefused;
    case OutcomeCode::kInvalidRange:
    case OutcomeCode::kRangeMismatch:
    case OutcomeCode::kBodyLengthMismatch:
    case OutcomeCode::kTotalChanged:
    case OutcomeCode::kLocalLengthDiffers:
    case OutcomeCode::kShareChanged:
    // DownloadToFile reports the check last, so this 6 stands even though the transfer itself
    // completed.
    case OutcomeCode::kMd5Mismatch:
      return kExitIntegrity;
    case OutcomeCode::kAborted:
    case OutcomeCode::kStopped:
      return kExitInterrupted;
    // No outcome is not success: RunFetch passes kNone for an empty body with a status below 400
    // and gets 1.
    case OutcomeCode::kNone:
    case OutcomeCode::kNotInitialised:
    case OutcomeCode::kBusy:
    case OutcomeCode::kUnsupportedAddress:
    case OutcomeCode::kReplyTooLarge:
      break;
  }
  // Outside the switch, so a value that matches no case fails too.
  return kExitFailure;
}

}  // namespace quorvane
