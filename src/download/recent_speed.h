#pragma once

#include <cstdint>
#include <deque>

namespace quorvane {

// The speed over the last few seconds, from the byte counts seen at given times: steady where
// one range's speed would jump between nothing and the link's full rate, and falling to nothing
// while nothing comes.
class RecentSpeed {
 public:
  // `unitBytes`: the bytes of the unit the speed is told in, per second (1000 or 1024).
  explicit RecentSpeed(std::int64_t unitBytes) : unitBytes_(unitBytes) {}

  // The file held `bytes` at `milliseconds`, times never decreasing.
  void Add(std::int64_t milliseconds, std::int64_t bytes);
  // Units a second at `nowMs` (not before the latest sample), measured from the latest sample
  // at least a window old, else the oldest; 0 until two samples are some time apart.
  [[nodiscard]] std::int32_t PerSecond(std::int64_t nowMs);

  static constexpr std::int64_t kWindowMs = 3000;

 private:
  struct Sample {
    std::int64_t milliseconds;
    std::int64_t bytes;
  };
  std::int64_t unitBytes_;
  std::deque<Sample> samples_;
};

}  // namespace quorvane
