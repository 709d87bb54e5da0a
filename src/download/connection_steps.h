#pragma once

#include "download/connection.h"
#include "download/transfer_state.h"

namespace quorvane {

// One bounded piece of a connection's work, so that the calling thread can take every
// connection in turn: idle, it sends the request for the next range of the plan; awaiting, it
// looks at the reply once and waits one step for it; pausing, it waits one step before the
// retry; renewing, it goes on once the next address has come. The routines and `stopAsked` run only
// on `callingThread`; elsewhere the state's stop is looked at. False when it had nothing to do.
bool StepConnection(TransferState& state, Connection& connection, bool callingThread);

}  // namespace quorvane
