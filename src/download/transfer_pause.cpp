/*
 * Waits out a pause in short steps, so that a stop is noticed between them.
 */
#include "download/transfer_pause.h"

#include <algorithm>

#include "vocabulary/keep_painted_period.h"

namespace quorvane {

namespace {

constexpr std::int64_t kPauseStepMs = kWhileWaitingPeriod.count();

}  // namespace

bool AnyStopAsked(const Transfer& t) {
  return (t.stopAsked && t.stopAsked()) || (t.windDownAsked && t.windDownAsked());
}

bool PauseFor(const Transfer& t, std::int64_t pauseMs) {
  const std::int64_t until = t.clock->NowMs() + pauseMs;
  // A pause of zero or less returns true without asking for a stop.
  for (std::int64_t now = t.clock->NowMs(); now < until; now = t.clock->NowMs()) {
    if (AnyStopAsked(t)) return false;
    // The last step shrinks to what is left, so the sleep asked for never passes the end.
    t.clock->SleepMs(std::min(kPauseStepMs, until - now));
    if (const std::int64_t left = until - t.clock->NowMs(); t.whilePausing && left > 0) {
      t.whilePausing(left);
    }
  }
  return true;
}

}  // namespace quorvane
