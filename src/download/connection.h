#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "download/content_range.h"
#include "download/http_request.h"
#include "download/range_store.h"
#include "download/reply_wait.h"
#include "download/retry_policy.h"
#include "download/slow_connection.h"

namespace quorvane {

// One connection of a transfer. Only the thread that runs it touches it, so it needs no lock.
struct Connection {
  // kRenewing: its address expired, and it waits for the next one.
  enum class Phase { kIdle, kAwaiting, kPausing, kRenewing, kDone };

  // Nothing more reaches the store for the request under way; the body bytes it kept there.
  [[nodiscard]] std::int64_t CloseSink() {
    if (!sink) return 0;
    sink->Close();
    // Another connection may have taken over the end of the range.
    range.last = std::min(range.last, sink->Last());
    return sink->Kept();
  }

  std::shared_ptr<HttpRequest> request;
  // Its place among the transfer's connections.
  int index = 0;
  Phase phase = Phase::kIdle;
  // What it holds of the plan, and the first byte of it not yet in.
  ByteRange range{};
  std::int64_t offset = 0;
  ReplyWait wait;
  // Where the body of the reply under way goes, with a store.
  std::shared_ptr<RangeSink> sink;
  std::int64_t pauseUntil = 0;
  FailureRun failures;
  ConnectionSpeed speed;
  // Its speed is among its peers'.
  bool speedShown = false;
  // The renewal the address of its request came from, from 0.
  int addressNumber = 0;
};

}  // namespace quorvane
