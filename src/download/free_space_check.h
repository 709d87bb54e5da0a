#pragma once

#include <cstdint>

#include "download/download_file.h"
#include "download/outcome.h"

namespace quorvane {

// Before the first request: kNoSpace when the target's file system has less free space than the
// rest of `job`'s expected size and the ranges that may wait beside the file, kTooLargeForFat
// when the file cannot be that large there; kNone otherwise, also when the size or the file
// system's figures are unknown.
[[nodiscard]] Outcome CheckFreeSpace(const DownloadJob& job, std::int64_t fileLength);

}  // namespace quorvane
