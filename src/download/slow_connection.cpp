/*
 * Measures each connection's speed over the time it spends waiting for replies, and compares it
 * with its peers. Sent marks the start of a wait and must come before the samples of that request;
 * each Sample adds the time since the last mark. PeerSpeeds holds one optional speed per
 * connection and leaves out those without one.
 */
#include "download/slow_connection.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace quorvane {

namespace {

constexpr std::size_t kFewestPeers = 3;
constexpr std::int64_t kLagFactor = 4;
// Long enough for a new connection to be past its slow start on a long line.
constexpr std::int64_t kJudgedAfterMs = 2000;

std::int64_t Median(std::vector<std::int64_t> speeds) {
  // Needs at least one speed. An even count takes the upper middle: 100, 200, 300, 400 give 300.
  const auto middle = speeds.begin() + static_cast<std::ptrdiff_t>(speeds.size() / 2);
  std::nth_element(speeds.begin(), middle, speeds.end());
  return *middle;
}

}  // namespace

void ConnectionSpeed::Sent(std::int64_t nowMs) {
  // Folding in the finished request keeps the byte total running on when the next reply counts
  // from 0 again.
  earlierBytes_ += received_;
  received_ = 0;
  lastSampleMs_ = nowMs;
}

void ConnectionSpeed::Sample(std::int64_t nowMs, std::int64_t received) {
  awaitedMs_ += nowMs - lastSampleMs_;
  lastSampleMs_ = nowMs;
  received_ = received;
  speed_.Add(awaitedMs_, earlierBytes_ + received_);
}

void ConnectionSpeed::Restart() {
  speed_ = RecentSpeed(1);
  // The awaited time is not reset; moving this mark makes PerSecond give none until another 2000
  // ms have been awaited.
  measuredFromMs_ = awaitedMs_;
}

std::optional<std::int64_t> ConnectionSpeed::PerSecond() {
  if (awaitedMs_ - measuredFromMs_ < kJudgedAfterMs) return std::nullopt;
  return speed_.PerSecond(awaitedMs_);
}

void PeerSpeeds::Set(int index, std::optional<std::int64_t> perSecond) {
  speeds_[static_cast<std::size_t>(index)] = perSecond;
}

bool PeerSpeeds::Lags(int index) const {
  const std::optional<std::int64_t> own = Of(index);
  if (!own) return false;
  std::vector<std::int64_t> others;
  for (std::size_t i = 0; i < speeds_.size(); ++i) {
    if (speeds_[i] && i != static_cast<std::size_t>(index)) others.push_back(*speeds_[i]);
  }
  if (others.size() < kFewestPeers) return false;
  // With peers at 400, 500 and 600 the median is 500: a speed of 124 lags (496), 125 does not.
  return *own * kLagFactor < Median(std::move(others));
}

std::optional<std::int64_t> PeerSpeeds::Typical() const {
  std::vector<std::int64_t> measured;
  for (const std::optional<std::int64_t>& speed : speeds_) {
    if (speed) measured.push_back(*speed);
  }
  if (measured.empty()) return std::nullopt;
  return Median(std::move(measured));
}

}  // namespace quorvane
