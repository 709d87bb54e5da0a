/*
 * Formats the figures of a download as one translated line. FormatProgressLine combines the byte
 * counts and the time left, whose value the caller obtains beforehand from EstimateSecondsLeft; an
 * unknown estimate travels as an empty optional and shows as dashes.
 */
#include "cli/progress_line.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "cli/messages.h"

namespace quorvane {

namespace {

// Below this the average swings too much to be worth showing.
constexpr std::int64_t kMinimumEstimateMs = 500;

}  // namespace

std::string FormatByteCount(std::int64_t bytes) {
  static constexpr std::array<const char*, 5> kUnits = {"KiB", "MiB", "GiB", "TiB", "PiB"};
  char buffer[32];
  if (bytes < 1024) {
    std::snprintf(buffer, sizeof buffer, "%lld B", static_cast<long long>(bytes));
    return buffer;
  }
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // Stops at the last unit, so larger values grow in PiB instead of running past the table. 1536
  // bytes give 1.5 KiB, 1048576 give 1.0 MiB.
  while (value >= 1024 && unit + 1 < kUnits.size()) {
    value /= 1024;
    ++unit;
  }
  std::snprintf(buffer, sizeof buffer, "%.1f %s", value, kUnits[unit]);
  return buffer;
}

std::string FormatTimeLeft(std::optional<std::int64_t> seconds) {
  if (!seconds) {
    return "--:--";
  }
  const long long total = *seconds;
  char buffer[32];
  if (total < 3600) {
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", total / 60, total % 60);
  } else {
    // 3725 seconds give 1:02:05.
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
  }
  return buffer;
}

std::optional<std::int64_t> EstimateSecondsLeft(std::int64_t bytesRemaining,
                                                std::int64_t bytesSoFar,
                                                std::int64_t millisecondsSoFar) {
  if (bytesRemaining <= 0) {
    return 0;
  }
  // Without a byte received the rate would be zero, and the division below would have no finite
  // result to convert to an integer.
  if (bytesSoFar <= 0 || millisecondsSoFar < kMinimumEstimateMs) {
    return std::nullopt;
  }
  // 3,000,000 bytes in 2000 ms make 1500 bytes per ms; 4,000,000 remaining then need about 2.67 s,
  // returned as 3.
  const double bytesPerMs =
      static_cast<double>(bytesSoFar) / static_cast<double>(millisecondsSoFar);
  // Rounded up, so that "0:00 left" never shows while bytes are still missing.
  return static_cast<std::int64_t>(
      std::ceil(static_cast<double>(bytesRemaining) / bytesPerMs / 1000));
}

std::string FormatProgressLine(const ProgressFigures& figures) {
  // TRANSLATORS: bytes so far, the file's length, percentage, speed, time left ("1:05").
  return FormatMessage(_("%s / %s  %3d%%  %d KB/s  %s left"),
                       FormatByteCount(figures.bytesDone).c_str(),
                       FormatByteCount(figures.totalLength).c_str(), figures.percentage,
                       figures.speedKbPerS, FormatTimeLeft(figures.secondsLeft).c_str());
}

}  // namespace quorvane
