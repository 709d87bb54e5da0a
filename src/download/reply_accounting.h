#pragma once

#include <cstdint>

#include "download/connection.h"
#include "download/http_request.h"
#include "download/transfer_state.h"

namespace quorvane {

// A whole reply arrived on `connection`. When it passes every check its bytes are held for the
// file and the rest of a short range handed back; otherwise what it brought before it broke off
// is kept, and the failure is retried after a pause, gives the connection up while others
// work, or ends the transfer.
void ReplyArrived(TransferState& state, Connection& connection);

// The request on `connection` timed out or stalled and was aborted; `part` is what its reply
// brought before, `sunk` the body bytes of it in the store. Kept and retried as above.
void ReplyTimedOut(TransferState& state, Connection& connection, const ReplySoFar& part,
                   std::int64_t sunk);

// The request on `connection` was aborted for coming in far slower than its peers': what it
// brought is kept as above, and the rest of its range is asked for again at once, with no
// retry counted, unless what it brought fails the checks.
void ReplyTooSlow(TransferState& state, Connection& connection, const ReplySoFar& part,
                  std::int64_t sunk);

}  // namespace quorvane
