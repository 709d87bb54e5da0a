#pragma once

#include <cstdint>

namespace quorvane {

// A monotonic millisecond counter, so that time-outs and speeds can be tested without waiting.
class Clock {
 public:
  virtual ~Clock() = default;
  [[nodiscard]] virtual std::int64_t NowMs() = 0;
  // Waits `milliseconds`: a pause between tries, which a fake clock passes at once.
  virtual void SleepMs(std::int64_t milliseconds) = 0;
};

}  // namespace quorvane
