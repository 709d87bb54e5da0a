#include "download/slow_connection.h"

#include <algorithm>
#include <cstddef>

namespace quorvane {

namespace {

constexpr std::size_t kFewestPeers = 3;
constexpr std::int64_t kLagFactor = 4;

}  // namespace

void ConnectionSpeed::Sent(std::int64_t nowMs) {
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
  measuredFromMs_ = awaitedMs_;
}

std::optional<std::int64_t> ConnectionSpeed::PerSecond() {
  if (awaitedMs_ - measuredFromMs_ < RecentSpeed::kWindowMs) return std::nullopt;
  return speed_.PerSecond(awaitedMs_);
}

void PeerSpeeds::Set(int index, std::optional<std::int64_t> perSecond) {
  speeds_[static_cast<std::size_t>(index)] = perSecond;
}

bool PeerSpeeds::Lags(int index) const {
  const std::optional<std::int64_t> own = speeds_[static_cast<std::size_t>(index)];
  if (!own) return false;
  std::vector<std::int64_t> others;
  for (std::size_t i = 0; i < speeds_.size(); ++i) {
    if (speeds_[i] && i != static_cast<std::size_t>(index)) others.push_back(*speeds_[i]);
  }
  if (others.size() < kFewestPeers) return false;
  const auto middle = others.begin() + static_cast<std::ptrdiff_t>(others.size() / 2);
  std::nth_element(others.begin(), middle, others.end());
  return *own * kLagFactor < *middle;
}

}  // namespace quorvane
