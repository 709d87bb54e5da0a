#pragma once

#include <array>

#include "text/text.h"
#include "vocabulary/resolved_file.h"

namespace quorvane {

// The four labelled lines a resolve shows: name, size, MD5 and address, each its label followed
// by the field as resolved, without a line break.
[[nodiscard]] std::array<Text, 4> ResultLines(const ResolvedFile& resolved);

}  // namespace quorvane
