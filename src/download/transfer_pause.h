#pragma once

#include <cstdint>

#include "download/transfer_engine.h"

namespace quorvane {

// Whether the user asked for a stop, gently or at once: with nothing of the file on its way,
// both end as at once.
[[nodiscard]] bool AnyStopAsked(const Transfer& transfer);

// Waits `pauseMs` on the calling thread in steps, telling `whilePausing` the time left; false
// when the user stopped the pause.
[[nodiscard]] bool PauseFor(const Transfer& transfer, std::int64_t pauseMs);

}  // namespace quorvane
