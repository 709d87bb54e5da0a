#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace quorvane {

struct ProgressFigures {
  std::int64_t bytesDone = 0;
  std::int64_t totalLength = 0;
  std::int32_t percentage = 0;
  std::int32_t speedKbPerS = 0;
  // Unknown until the transfer has run long enough to estimate.
  std::optional<std::int64_t> secondsLeft;
};

// One terminal line, e.g. "  9.0 MiB / 20.0 MiB   45%   312 KB/s   0:39 left".
[[nodiscard]] std::string FormatProgressLine(const ProgressFigures& figures);
// Bytes in binary units with one decimal: "512 B", "20.0 KiB", "4.5 GiB".
[[nodiscard]] std::string FormatByteCount(std::int64_t bytes);
// "m:ss" below an hour, "h:mm:ss" above, "--:--" when unknown.
[[nodiscard]] std::string FormatTimeLeft(std::optional<std::int64_t> seconds);
// The seconds the rest takes at the average rate seen so far; nothing while too little has
// been seen to tell.
[[nodiscard]] std::optional<std::int64_t> EstimateSecondsLeft(std::int64_t bytesRemaining,
                                                              std::int64_t bytesSoFar,
                                                              std::int64_t millisecondsSoFar);

// The speed over the last few seconds, from the byte counts seen at given times: steady where
// one range's speed would jump between nothing and the link's full rate.
class RecentSpeed {
 public:
  void Add(std::int64_t milliseconds, std::int64_t bytes);
  // Kilobytes (1000 bytes) a second across the samples kept; 0 until two are some time apart.
  [[nodiscard]] std::int32_t KbPerSecond() const;

  static constexpr std::int64_t kWindowMs = 3000;

 private:
  struct Sample {
    std::int64_t milliseconds;
    std::int64_t bytes;
  };
  std::deque<Sample> samples_;
};

}  // namespace quorvane
