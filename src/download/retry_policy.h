#pragma once

#include <cstdint>
#include <optional>

#include "download/outcome.h"
#include "text/text.h"

namespace quorvane {

// How a transfer retries failures that may pass. The defaults retry nothing: the first failure
// ends the transfer.
struct RetrySettings {
  // Failures in a row with no new byte between them that are retried; the next one ends.
  int retries = 0;
  // A reply that brings no byte for this long is abandoned and retried; 0: no limit.
  std::int64_t stallMs = 0;
  // Pauses before the retries of failures in a row: the first, doubled each time up to the
  // longest.
  std::int64_t firstPauseMs = 1000;
  std::int64_t longestPauseMs = 30000;
  // A Retry-After up to this long is waited out; a server asking for more is taken at its
  // word that it will not serve for now, and the failure ends the transfer (or retires the
  // connection) at once.
  std::int64_t longestRetryAfterMs = 300000;
};

// What the window and the command line retry unless told otherwise.
inline constexpr int kDefaultRetries = 5;
inline constexpr std::int64_t kDefaultStallMs = 30000;
[[nodiscard]] inline RetrySettings DefaultRetries() {
  return {.retries = kDefaultRetries, .stallMs = kDefaultStallMs};
}

// Whether a failure may pass on its own: a reply cut short, a time-out or stall, HTTP 408, 429,
// 500, 502, 503, 504, and a refused or unreachable connection once a server has answered during
// this transfer (before that it is most likely a wrong address). `status` is the reply's.
[[nodiscard]] bool IsTransient(const Outcome& outcome, int status, bool serverAnswered);

// A Retry-After header in seconds; none when absent or not a number of seconds (a date is not
// waited for: the own pauses apply).
[[nodiscard]] std::optional<std::int64_t> RetryAfterMs(const Text& header);

// One connection's failures since its last new byte.
class FailureRun {
 public:
  // A new byte arrived: the next failure is retried at once and starts a new count.
  void Progressed();
  // Counts a failure; the pause before its retry, or none when it must not be retried: the
  // tries are used up, or the server asks for a longer wait than is waited out.
  [[nodiscard]] std::optional<std::int64_t> Failed(const RetrySettings& settings,
                                                   std::optional<std::int64_t> retryAfterMs);
  // The count of the failure just counted, from 1.
  [[nodiscard]] int inRow() const { return inRow_; }

 private:
  int inRow_ = 0;
  int pausesInRow_ = 0;
  bool progressed_ = false;
};

}  // namespace quorvane
