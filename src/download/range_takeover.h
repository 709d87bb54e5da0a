#pragma once

#include <optional>

#include "download/content_range.h"
#include "download/transfer_state.h"

namespace quorvane {

// For connection `index`, free while the plan has nothing to hand out: the end of the range that
// will take longest to come in, split where both connections should finish it together, so
// that no range waits on one slow connection. None when no part is worth a request of its own.
// The lock is held.
[[nodiscard]] std::optional<ByteRange> TakeOverRangeEnd(TransferState& state, int index);

}  // namespace quorvane
