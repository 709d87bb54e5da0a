#pragma once

#include <functional>

#include "download/append_file.h"
#include "download/outcome.h"
#include "text/local_path.h"
#include "text/text.h"

namespace quorvane {

// True for exactly 32 hexadecimal digits: the only form of a stated MD5 that is compared.
[[nodiscard]] bool IsMd5Text(const Text& md5);

// The MD5 of the whole file `path` as 32 lower-case hexadecimal digits; empty
// when it cannot be read. The file is read in blocks, so memory stays small whatever its size;
// `whileHashing`, when set, is called about every 50 ms, so that a window stays painted.
[[nodiscard]] Text FileMd5(const LocalPath& path, TargetLinks links,
                           const std::function<void()>& whileHashing);

// The verdict on a file whose MD5 is `actual` (empty when the file could not be read) against
// `expected` (which IsMd5Text accepts), in either letter case: kMd5Match, kMd5Mismatch or
// kMd5Unreadable, with the result in one line; a mismatch names both values.
[[nodiscard]] Outcome Md5Outcome(const Text& actual, const Text& expected);

// The MD5 of a finished file: `hashed`, the one worked out while it downloaded, unless that is
// empty; then FileMd5, reading the file again.
[[nodiscard]] Text FinishedFileMd5(const Text& hashed, const LocalPath& path, TargetLinks links,
                                   const std::function<void()>& whileHashing);

}  // namespace quorvane
