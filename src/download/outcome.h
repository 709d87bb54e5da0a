#pragma once

#include "text/text.h"

namespace quorvane {

// Why a download ended, one code per cause, so that front ends choose their exit code, wording
// and language from the code and never from the text.
enum class OutcomeCode {
  kNone,  // nothing has ended yet
  kComplete,
  // Refused before any request.
  kNotInitialised,
  kBusy,  // a start while a transfer runs; that transfer carries on
  kCannotOpen,
  kSymbolicLink,
  // No server answered.
  kUnsupportedAddress,
  kHostNotFound,
  kCannotConnect,
  kConnectTimedOut,
  kTlsFailed,
  kReplyBroken,
  // A server answered, but not with the next range of the file.
  kHttpError,  // its text is the reply's own reason phrase
  kNoRanges,
  kLengthUnknown,
  kInvalidRange,
  kRangeMismatch,
  kEncoded,
  kBodyLengthMismatch,
  kTotalChanged,
  kLocalLengthDiffers,
  // Ended here.
  kWriteFailed,
  kTimedOut,
  kAborted,  // while a reply was awaited
  kStopped,  // after a range, by the progress routine; it has no text of its own
  // The check of a complete file against the MD5 the resolving service stated.
  kMd5Match,
  kMd5Mismatch,
  kMd5Unreadable,
};
// For going through every code; stays the last one above.
inline constexpr OutcomeCode kLastOutcomeCode = OutcomeCode::kMd5Unreadable;

// The text the user is shown for `code`, in code page 936; empty for kNone, kHttpError and
// kStopped. The two MD5 verdicts that compare values are followed by them.
[[nodiscard]] const Text& OutcomeText(OutcomeCode code);

struct Outcome {
  OutcomeCode code = OutcomeCode::kNone;
  Text text;
};

// The outcome with the code's own text.
[[nodiscard]] Outcome MakeOutcome(OutcomeCode code);

}  // namespace quorvane
