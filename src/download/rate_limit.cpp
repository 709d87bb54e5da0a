#include "download/rate_limit.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvane {

namespace {

// libcurl reads at least 1 KiB at a time; more than 256 KiB at once brings nothing.
constexpr std::int64_t kSmallestPiece = 1024;
constexpr std::int64_t kLargestPiece = std::int64_t{256} * 1024;

}  // namespace

RateLimit::RateLimit(std::int64_t bytesPerSecond, std::shared_ptr<Clock> clock)
    : rate_(std::max<std::int64_t>(bytesPerSecond, 1)),
      pieceBytes_(std::clamp(rate_ / 10, kSmallestPiece, kLargestPiece)),
      clock_(std::move(clock)),
      allowance_(static_cast<double>(pieceBytes_)),
      lastMs_(clock_->NowMs()) {}

void RateLimit::Refill() {
  const std::int64_t now = clock_->NowMs();
  if (now <= lastMs_) return;
  // Time nobody read in is not saved up beyond one piece, or an idle spell would be followed by
  // a burst.
  allowance_ = std::min(
      allowance_ + static_cast<double>(now - lastMs_) * static_cast<double>(rate_) / 1000.0,
      static_cast<double>(pieceBytes_));
  lastMs_ = now;
}

void RateLimit::Received(std::int64_t bytes) {
  const std::lock_guard lock(mutex_);
  Refill();
  allowance_ -= static_cast<double>(bytes);
}

std::int64_t RateLimit::PauseMs() {
  const std::lock_guard lock(mutex_);
  Refill();
  if (allowance_ >= 0) return 0;
  return static_cast<std::int64_t>(std::ceil(-allowance_ * 1000.0 / static_cast<double>(rate_)));
}

}  // namespace quorvane
