#pragma once

#include <cstdint>

#include "download/volume_space.h"
#include "text/text.h"
#include "vocabulary/outcome_code.h"

namespace quorvane {

// The largest file a FAT file system holds.
inline constexpr std::int64_t kLargestFatFile = (std::int64_t{1} << 32) - 1;

// Whether a download fits on its file system before it asks for anything: kNone when it does (or
// when its size is unknown), else kNoSpace or kTooLargeForFat with the bytes that tell why.
struct SpaceVerdict {
  OutcomeCode code = OutcomeCode::kNone;
  std::int64_t neededBytes = 0;  // kNoSpace: the rest and what waits beside it; FAT: the size
  std::int64_t freeBytes = 0;
};

// The bytes of ranges that may wait on disk beside the file: with several connections up to
// 2N + 2 ranges in the store; with one, none. `rangeBytes` 0 is the store's range size.
[[nodiscard]] std::int64_t WaitingRangeBytes(int connections, std::int64_t rangeBytes);

// `expectedSize` below 0 is unknown. The ranges that wait are pieces of the rest of the file, so
// no more of them than that rest is counted.
[[nodiscard]] SpaceVerdict JudgeSpace(std::int64_t expectedSize, std::int64_t fileLength,
                                      std::int64_t waitingBytes, const VolumeSpace& volume);

// A size the resolving service stated (decimal digits only); -1 when it states none that is
// usable.
[[nodiscard]] std::int64_t StatedSize(const Text& size);

}  // namespace quorvane
