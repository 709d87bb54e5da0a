#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "download/append_file.h"
#include "download/clock.h"
#include "download/http_request.h"
#include "download/outcome.h"
#include "download/range_store.h"
#include "download/retry_policy.h"
#include "text/text.h"

namespace quorvane {

// After the file grew, or learned that it is already complete.
struct TransferProgress {
  std::int64_t bytesDone = 0;
  std::int64_t totalLength = 0;
  // How long the request that brought the bytes took.
  std::int64_t requestMs = 0;
};

// A retry about to be waited for.
struct RetryNotice {
  Outcome cause;  // the failure, with the text it would end the transfer with
  std::int64_t pauseMs = 0;
  int inRow = 0;    // the failure's count among those in a row with no new byte, from 1
  int retries = 0;  // how many of those are retried
};

// A new address for the remote file, from a new resolve of the share it was found through.
struct AddressRenewal {
  // kNone: `url` takes over. Otherwise why there is none, with the HTTP status of the resolving
  // service's reply where it sent one (0: none), so that a failure that may pass is retried.
  Outcome outcome;
  int status = 0;
  Text url = {};
};

// Renewals of the address in a row with no new byte between them; the next expired address ends
// the transfer.
inline constexpr int kMostRenewalsInRow = 3;

// One remote file fetched into an open local file, over one connection or several.
struct Transfer {
  // Called once per connection, on the calling thread; nullptr when no more can be made.
  std::function<std::shared_ptr<HttpRequest>()> makeRequest;
  std::shared_ptr<Clock> clock;
  Text url;
  Text referrer;
  int connections = 1;
  std::int64_t rangeBytes = 0;
  // The first range's size; every range after it is `rangeBytes` long.
  std::int64_t firstRangeBytes = 0;
  // How long one wait for a reply may block before the time-out and the stop are looked at.
  int waitStepMs = 1000;
  RetrySettings retry;
  // Where every reply's body goes as it arrives and waits for the bytes in front of it, so that
  // memory stays small however long the ranges; null: bodies and waiting ranges are held in
  // memory. With a store, the last ranges shrink to a share of what is left per connection, so
  // that the connections finish together.
  std::shared_ptr<RangeStore> store;
  // The rate, in bytes per second, that the request objects keep to together (0: none), so
  // that a range is given the time its share of the rate needs.
  std::int64_t rateLimit = 0;
  // Several connections run on threads of their own; otherwise every connection takes its
  // turn on the calling thread, which is exactly repeatable with fakes.
  bool threads = false;

  // The routines all run on the calling thread. `progress` returns false to end the transfer
  // after this range (complete if the file is).
  std::function<bool(const TransferProgress&)> progress;
  // Asked before every wait (a reply's or a pause's step): true ends the transfer as kAborted.
  std::function<bool()> stopAsked;
  // Asked with `stopAsked`: true winds the transfer down. No further range is asked for, a
  // pause ends, the range the file waits for has `windDownGraceMs` from then to arrive and be
  // kept, and those further on are dropped; then the transfer ends as kAborted, unless the file
  // turned out complete.
  std::function<bool()> windDownAsked;
  std::int64_t windDownGraceMs = 0;
  // Once when a pause before a retry begins.
  std::function<void(const RetryNotice&)> retrying;
  // About every 50 ms of a pause waited on the calling thread, with the milliseconds left
  // (always fewer than the notice's pause).
  std::function<void(std::int64_t msLeft)> whilePausing;
  // Once, the first time a connection is given up while others still work.
  std::function<void()> connectionRefused;
  // Asked for a new address when the server says the address no longer leads to the file (see
  // SaysAddressExpired); every connection then goes on with it from where the file stands.
  // Failures that may pass are retried as a range's would be. Empty: such a reply ends the
  // transfer as any other failure.
  std::function<AddressRenewal()> renewAddress;
};

struct TransferResult {
  Outcome outcome;
  int retries = 0;   // retries the transfer made
  int renewals = 0;  // new addresses it went on with
  Text url = {};     // the address it used last
};

// Asks for consecutive ranges on every connection and appends each range only once every range
// before it is in, so that the file is always a prefix of the remote file. A byte reaches the
// file only from a reply that passed every check; a reply that broke off after passing them
// keeps the bytes it brought, and only the rest is asked for again. Failures that may pass are
// retried as `retry` says, each connection counting its own; a connection that fails hands its
// range to the others. With retries off, the first failure ends the transfer, except that with
// several connections a connection the server refuses is given up while others still work. An
// address that expired is renewed, at most kMostRenewalsInRow times in a row with no new byte.
// The outcome has the codes of RangeDownloader; a stop is kAborted, an end asked by `progress`
// kStopped.
[[nodiscard]] TransferResult RunTransfer(const Transfer& transfer, AppendFile& file);

}  // namespace quorvane
