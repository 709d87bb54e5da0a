#pragma once

#include <functional>
#include <memory>

#include "download/clock.h"
#include "download/http_request.h"
#include "vocabulary/resolved_file.h"
#include "window/renew_address_command.h"
#include "window/window_operations.h"

namespace quorvane {

// How the download button fetches over several connections.
struct ParallelDownload {
  int connections = 2;
  // One request object per connection; each is used on a thread of its own, so it must not
  // touch the window.
  std::function<std::shared_ptr<HttpRequest>()> makeRequest;
  std::shared_ptr<Clock> clock;
  // Called about every 50 ms on the calling thread while the transfer runs and while the
  // finished file is checked, so that the window stays painted; true asks the transfer to stop.
  std::function<bool()> whileWaiting;
  // Asked for a new address when the address stops working; empty: such a failure ends the
  // download.
  RenewAddress renewAddress = {};
};

// The download button with several connections: the same steps, texts, retries and MD5 check as
// over one, the ranges fetched at once and appended in order, so the file's length stays the
// whole resume state. The progress text is refreshed at least every 200 ms rather than per range.
// A stop asks for no further range and gives the range the file waits for kStopGraceMs to
// arrive, dropping those further on: every byte before the first range still missing is kept.
void ParallelDownloadCommand(WindowOperations& window, const ResolvedFile& resolved,
                             const ParallelDownload& how);

}  // namespace quorvane
