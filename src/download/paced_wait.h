#pragma once

#include <chrono>
#include <functional>

#include "vocabulary/keep_painted_period.h"

namespace quorvane {

// A request object's wait for its reply, during which `whileWaiting` (when set) runs about
// every kWhileWaitingPeriod, counted across waits, so that a window stays painted during a long
// transfer.
class PacedWait {
 public:
  explicit PacedWait(std::function<void()> whileWaiting = {});

  // Returns once `underWay` no longer holds or `milliseconds` have passed. `underWay` is asked
  // first and again after each run of the routine, which may call back into the request object,
  // even abort it. `waitAtMost` blocks for at most the time given (never negative), returning
  // early once the request moves on.
  void Wait(int milliseconds, const std::function<bool()>& underWay,
            const std::function<void(std::chrono::steady_clock::duration)>& waitAtMost);

 private:
  std::function<void()> whileWaiting_;
  std::chrono::steady_clock::time_point lastRun_ = std::chrono::steady_clock::now();
};

}  // namespace quorvane
