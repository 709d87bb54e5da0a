/*
 * Compares the clock values its caller passes in with two limits, one on the whole request and one
 * on silence between bytes.
 */
#include "download/reply_wait.h"

namespace quorvane {

void ReplyWait::Sent(std::int64_t now, std::int64_t timeoutMs, std::int64_t stallMs) {
  sendTime_ = now;
  timeoutMs_ = timeoutMs;
  stallMs_ = stallMs;
  lastByteTime_ = now;
  bytesSeen_ = 0;
}

ReplyWait::State ReplyWait::Check(HttpRequest& request, std::int64_t now) {
  if (request.ReadyState() == HttpRequest::kReadyStateComplete) return State::kArrived;
  if (now - sendTime_ > timeoutMs_) return State::kTimedOut;
  if (stallMs_ > 0) {
    // Any change in the count restarts the stall clock, and so does a pass on which the rate limit
    // held the request.
    if (const std::int64_t bytes = request.BytesReceived();
        bytes != bytesSeen_ || request.HeldByRateLimit()) {
      bytesSeen_ = bytes;
      lastByteTime_ = now;
    } else if (now - lastByteTime_ > stallMs_) {
      return State::kStalled;
    }
  }
  return State::kWaiting;
}

}  // namespace quorvane
