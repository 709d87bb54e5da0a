#include "download/recent_speed.h"

namespace quorvane {

void RecentSpeed::Add(std::int64_t milliseconds, std::int64_t bytes) {
  samples_.push_back({milliseconds, bytes});
}

std::int32_t RecentSpeed::PerSecond(std::int64_t nowMs) {
  // The oldest sample kept is at least a window old, so the span measured stays a full window.
  while (samples_.size() > 1 && nowMs - samples_[1].milliseconds >= kWindowMs) {
    samples_.pop_front();
  }
  if (samples_.size() < 2) return 0;
  const std::int64_t spanMs = nowMs - samples_.front().milliseconds;
  if (spanMs <= 0) return 0;
  return static_cast<std::int32_t>((samples_.back().bytes - samples_.front().bytes) * 1000 /
                                   (unitBytes_ * spanMs));
}

}  // namespace quorvane
