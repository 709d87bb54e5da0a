/*
 * Decides whether a failure deserves another try and how long to wait before it. IsTransient
 * judges the kind of failure, RetryAfterMs reads the wait a server asks for, and FailureRun weighs
 * that wait against its own growing pauses. FailureRun's counts carry over from failure to failure
 * until Progressed resets them.
 */
#include "download/retry_policy.h"

#include <algorithm>
#include <charconv>

namespace quorvane {

namespace {

bool IsTransientStatus(int status) {
  switch (status) {
    case 408:  // Request Timeout
    case 429:  // Too Many Requests
    case 500:  // Internal Server Error
    case 502:  // Bad Gateway
    case 503:  // Service Unavailable
    case 504:  // Gateway Timeout
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsTransient(const Outcome& outcome, int status, bool serverAnswered) {
  switch (outcome.code) {
    case OutcomeCode::kReplyBroken:
    case OutcomeCode::kTimedOut:
      return true;
    case OutcomeCode::kCannotConnect:
    case OutcomeCode::kConnectTimedOut:
      return serverAnswered;
    case OutcomeCode::kHttpError:
      return IsTransientStatus(status);
    default:
      return false;
  }
}

std::optional<std::int64_t> RetryAfterMs(const Text& header) {
  const Text seconds = TrimSpaces(header);
  std::int64_t value = 0;
  const char* const end = seconds.data() + seconds.size();
  const auto [stop, error] = std::from_chars(seconds.data(), end, value);
  // The number must fill the whole trimmed text: 120 gives 120000 ms, while 120s gives none.
  if (seconds.empty() || error != std::errc() || stop != end || value < 0) return std::nullopt;
  // Anything past a day is as good as never.
  constexpr std::int64_t kDaySeconds = 86400;
  return std::min(value, kDaySeconds) * 1000;
}

void FailureRun::Progressed() {
  inRow_ = 0;
  pausesInRow_ = 0;
  progressed_ = true;
}

std::optional<std::int64_t> FailureRun::Failed(const RetrySettings& settings,
                                               std::optional<std::int64_t> retryAfterMs) {
  ++inRow_;
  std::int64_t pause = 0;
  // The first failure after progress waits 0 ms and leaves pausesInRow_ alone, so with a first
  // pause of 1000 the waits run 0, 1000, 2000, 4000.
  if (progressed_) {
    progressed_ = false;
  } else {
    // Doubled per pause, without letting the shift run past the longest pause.
    pause = settings.firstPauseMs;
    for (int i = 0; i < pausesInRow_ && pause < settings.longestPauseMs; ++i) pause *= 2;
    pause = std::min(pause, settings.longestPauseMs);
    ++pausesInRow_;
  }
  // With retries at 5, the fifth failure in a row still gets a pause and the sixth gets none.
  if (inRow_ > settings.retries) return std::nullopt;
  if (retryAfterMs) {
    if (*retryAfterMs > settings.longestRetryAfterMs) return std::nullopt;
    // The server's wait can lengthen our own pause but not shorten it.
    pause = std::max(pause, *retryAfterMs);
  }
  return pause;
}

}  // namespace quorvane
