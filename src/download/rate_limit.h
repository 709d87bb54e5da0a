#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "download/clock.h"

namespace quorvane {

// Keeps the body bytes that all the connections of a transfer receive together at or under a
// rate. A reader takes at most PieceBytes() at once, counts it and pauses while the count is
// ahead of the rate, so that the bytes arrive in small, even steps rather than whole ranges.
// Shared by connections on several threads.
class RateLimit {
 public:
  // `bytesPerSecond` is at least 1.
  RateLimit(std::int64_t bytesPerSecond, std::shared_ptr<Clock> clock);

  // A tenth of a second's worth, within what a library takes as a read's size; also the most
  // that may arrive at once after an idle spell.
  [[nodiscard]] std::int64_t PieceBytes() const { return pieceBytes_; }
  [[nodiscard]] std::int64_t bytesPerSecond() const { return rate_; }
  // Counts `bytes` just received.
  void Received(std::int64_t bytes);
  // How long reading must pause for the bytes counted to keep to the rate; 0: read on.
  [[nodiscard]] std::int64_t PauseMs();

 private:
  // The lock is held.
  void Refill();

  const std::int64_t rate_;
  const std::int64_t pieceBytes_;
  std::shared_ptr<Clock> clock_;
  std::mutex mutex_;
  // Bytes that may still be read at once; negative while the count is ahead of the rate.
  double allowance_;
  std::int64_t lastMs_;
};

}  // namespace quorvane
