#pragma once

#include <cstdint>

#include "download/http_request.h"

namespace quorvane {

// Judges a request's wait for its reply on every pass: the reply is there, or the request took
// longer than its time-out, or it brought no byte for longer than the stall limit, not counting
// time our own rate limit held it back.
class ReplyWait {
 public:
  enum class State { kArrived, kWaiting, kTimedOut, kStalled };

  // `stallMs` 0: no stall limit.
  void Sent(std::int64_t now, std::int64_t timeoutMs, std::int64_t stallMs);
  // Readiness comes first, so that a reply that is already there is never timed out.
  [[nodiscard]] State Check(HttpRequest& request, std::int64_t now);
  [[nodiscard]] std::int64_t sendTime() const { return sendTime_; }

 private:
  std::int64_t sendTime_ = 0;
  std::int64_t timeoutMs_ = 0;
  std::int64_t stallMs_ = 0;
  std::int64_t lastByteTime_ = 0;
  std::int64_t bytesSeen_ = 0;
};

}  // namespace quorvane
