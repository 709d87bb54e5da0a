#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "download/recent_speed.h"

namespace quorvane {

// How fast one connection's replies have come in lately. Only the time it awaits a reply counts,
// so that a connection that stood idle for want of a range does not look slow when it goes on.
class ConnectionSpeed {
 public:
  // A request went out at `nowMs`: its wait counts from here.
  void Sent(std::int64_t nowMs);
  // The reply under way has brought `received` body bytes by `nowMs`.
  void Sample(std::int64_t nowMs, std::int64_t received);
  // The connection starts over: it is measured afresh.
  void Restart();
  // Bytes a second over the last few seconds of waiting; none until it has waited that long
  // since it started.
  [[nodiscard]] std::optional<std::int64_t> PerSecond();

 private:
  RecentSpeed speed_{1};
  std::int64_t awaitedMs_ = 0;
  std::int64_t measuredFromMs_ = 0;
  std::int64_t lastSampleMs_ = 0;
  std::int64_t earlierBytes_ = 0;  // brought by the requests before the one under way
  std::int64_t received_ = 0;
};

// The latest speed of every connection of a transfer, to find one far slower than the rest.
class PeerSpeeds {
 public:
  explicit PeerSpeeds(int connections) : speeds_(static_cast<std::size_t>(connections)) {}

  // Connection `index`'s speed; none while it is not fetching (pausing, renewing, done).
  void Set(int index, std::optional<std::int64_t> perSecond);
  // Whether `index` brings under a quarter of what the others typically do. A slow line slows
  // every connection alike, so only a connection far behind at least three measured peers lags.
  [[nodiscard]] bool Lags(int index) const;
  [[nodiscard]] std::optional<std::int64_t> Of(int index) const {
    return speeds_[static_cast<std::size_t>(index)];
  }
  // The median of the speeds measured; none while none is.
  [[nodiscard]] std::optional<std::int64_t> Typical() const;

 private:
  std::vector<std::optional<std::int64_t>> speeds_;
};

}  // namespace quorvane
