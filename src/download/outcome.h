#pragma once

#include <cstdint>
#include <string>

#include "download/http_request.h"
#include "text/text.h"
#include "vocabulary/outcome_code.h"

namespace quorvane {

// The text the user is shown for `code`, in code page 936; empty for kNone, kHttpError and
// kStopped. The two MD5 verdicts that compare values are followed by them.
[[nodiscard]] const Text& OutcomeText(OutcomeCode code);

struct Outcome {
  OutcomeCode code = OutcomeCode::kNone;
  Text text;
  // Why the system refused the local file, in its own words (UTF-8, in the user's language
  // where the system has it); empty for every other outcome.
  std::string systemReason = {};
  // kNoSpace: the bytes the file needs and those free; kTooLargeForFat: the file's size.
  std::int64_t neededBytes = 0;
  std::int64_t freeBytes = 0;
};

// The outcome of a request that got no reply for `failure` (not kNone).
[[nodiscard]] OutcomeCode OutcomeOf(RequestFailure failure);

// The outcome with the code's own text.
[[nodiscard]] Outcome MakeOutcome(OutcomeCode code);

}  // namespace quorvane
