/*
 * Estimates the disk space a download still needs and compares it with what the volume has free.
 * StatedSize returns -1 for text it cannot use, which JudgeSpace treats as an unknown size and
 * lets pass.
 */
#include "download/space_need.h"

#include <algorithm>

#include "download/range_sizes.h"

namespace quorvane {

std::int64_t WaitingRangeBytes(int connections, std::int64_t rangeBytes) {
  if (connections <= 1) {
    return 0;
  }
  // Counted as if the store opens: where it cannot, the ranges wait in memory and take less.
  const std::int64_t range = rangeBytes > 0 ? rangeBytes : kStoredRangeBytes;
  // Four connections give 2 * 4 + 2 = 10 ranges.
  return (2 * std::int64_t{connections} + 2) * range;
}

SpaceVerdict JudgeSpace(std::int64_t expectedSize, std::int64_t fileLength,
                        std::int64_t waitingBytes, const VolumeSpace& volume) {
  if (expectedSize < 0) {
    return {};
  }
  if (volume.fat && expectedSize > kLargestFatFile) {
    return {OutcomeCode::kTooLargeForFat, expectedSize, volume.freeBytes};
  }
  // A file already longer than expected needs nothing more, rather than a negative amount.
  const std::int64_t rest = std::max<std::int64_t>(expectedSize - fileLength, 0);
  // With 1000 expected, 900 present and 500 waiting, the rest is 100 and the need is 100 + 100 =
  // 200.
  const std::int64_t needed = rest + std::min(waitingBytes, rest);
  if (needed > volume.freeBytes) {
    return {OutcomeCode::kNoSpace, needed, volume.freeBytes};
  }
  return {};
}

std::int64_t StatedSize(const Text& size) {
  // 18 digits stay below 2^63.
  constexpr std::size_t kMostDigits = 18;
  if (size.empty() || size.size() > kMostDigits) {
    return -1;
  }
  std::int64_t value = 0;
  for (const char digit : size) {
    if (digit < '0' || digit > '9') {
      return -1;
    }
    value = value * 10 + (digit - '0');
  }
  return value;
}

}  // namespace quorvane
