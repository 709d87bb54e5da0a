#include "download/address_renewal.h"

#include <optional>

#include "download/retry_policy.h"
#include "download/transfer_pause.h"

namespace quorvane {

AddressRenewal RenewAddressRetrying(const Transfer& t, int& retries) {
  FailureRun failures;
  for (;;) {
    AddressRenewal renewal = t.renewAddress();
    if (renewal.outcome.code == OutcomeCode::kNone) return renewal;
    // The resolving service answered when the share was first resolved, so a refused connection
    // is one that may pass.
    const std::optional<std::int64_t> pause = IsTransient(renewal.outcome, renewal.status, true)
                                                  ? failures.Failed(t.retry, std::nullopt)
                                                  : std::nullopt;
    if (!pause) return renewal;
    ++retries;
    if (t.retrying) t.retrying({renewal.outcome, *pause, failures.inRow(), t.retry.retries});
    if (!PauseFor(t, *pause)) return {MakeOutcome(OutcomeCode::kAborted)};
  }
}

}  // namespace quorvane
