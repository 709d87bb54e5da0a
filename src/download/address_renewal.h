#pragma once

#include "download/transfer_engine.h"

namespace quorvane {

// Asks `renewAddress` for a new address on the calling thread, retrying failures that may pass
// as a range's are retried (their pauses told through `retrying` and counted in `retries`). The
// outcome is kAborted when the user stopped a pause.
[[nodiscard]] AddressRenewal RenewAddressRetrying(const Transfer& transfer, int& retries);

}  // namespace quorvane
