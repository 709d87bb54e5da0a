#pragma once

#include <mutex>

#include "download/transfer_state.h"

namespace quorvane {

// On the calling thread: appends every piece that continues the file, tells the routines what
// happened, and ends the transfer when a write fails, the file is complete or `progress` asked
// to stop. The lock is held, and let go around each write and each routine, so that no
// connection waits for the disk or the window.
void Deliver(TransferState& state, std::unique_lock<std::mutex>& lock);

}  // namespace quorvane
