#include "download/paced_wait.h"

#include <algorithm>
#include <utility>

namespace quorvane {

using std::chrono::steady_clock;

PacedWait::PacedWait(std::function<void()> whileWaiting) : whileWaiting_(std::move(whileWaiting)) {}

void PacedWait::Wait(int milliseconds, const std::function<bool()>& underWay,
                     const std::function<void(steady_clock::duration)>& waitAtMost) {
  const auto deadline = steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (!underWay()) return;
    auto now = steady_clock::now();
    if (whileWaiting_ && now - lastRun_ >= kWhileWaitingPeriod) {
      lastRun_ = now;
      whileWaiting_();
      if (!underWay()) return;
      now = steady_clock::now();
    }
    if (now >= deadline) return;
    auto wait = deadline - now;
    if (whileWaiting_) wait = std::min(wait, lastRun_ + kWhileWaitingPeriod - now);
    // A routine that ran longer than its period leaves nothing to wait for.
    waitAtMost(std::max(wait, steady_clock::duration::zero()));
  }
}

}  // namespace quorvane
