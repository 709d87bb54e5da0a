#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "download/append_file.h"
#include "download/connection.h"
#include "download/in_order_writer.h"
#include "download/outcome.h"
#include "download/range_plan.h"
#include "download/range_store.h"
#include "download/slow_connection.h"
#include "download/transfer_engine.h"
#include "text/text.h"

namespace quorvane {

// What the connections of one transfer and its calling thread share. `mutex` guards the fields
// that change, except `stopping`, which a connection reads between steps without it, and
// `writer`, which guards itself so that the file is appended to while connections hold pieces.
struct TransferState {
  TransferState(const Transfer& settings, AppendFile& target);

  // The first reason to end wins; the lock is held.
  void EndLocked(const Outcome& outcome);
  // On the calling thread: notes when `windDownAsked` first holds.
  void LookForWindDown();
  [[nodiscard]] bool WindingDown() const { return windDownSince >= 0; }
  // A winding-down connection has nothing more on its way.
  void WoundDown(Connection& connection);
  // Whether the range `connection` holds is the one the file waits for.
  [[nodiscard]] bool HoldsTheFilesEnd(const Connection& connection);

  const Transfer& transfer;
  std::mutex mutex;
  // The file grew, a piece or notice is waiting, a range came back, or the transfer ends.
  std::condition_variable changed;
  std::atomic<bool> stopping = false;
  // When the user's stop was first seen, on the transfer's clock; -1 before. Connections read
  // it between steps without the lock.
  std::atomic<std::int64_t> windDownSince = -1;
  RangePlan plan;
  // The shortest part of a range worth a request of its own.
  std::int64_t smallestPiece;
  PeerSpeeds speeds;
  // Each connection's reply under way into the store, from the send on, so that a free
  // connection can take over the end of its range.
  struct Underway {
    std::shared_ptr<RangeSink> sink;
    std::int64_t sentMs = 0;
  };
  std::vector<Underway> underway;
  const AppendFile& file;
  std::shared_ptr<RangeRing> ring;
  InOrderWriter writer;
  std::optional<std::int64_t> total;
  bool serverAnswered = false;
  // How long the request that brought the latest bytes took.
  std::int64_t lastRequestMs = 0;
  // A 416 said the file was complete already; told once, as progress.
  bool endOfFile = false;
  bool endOfFileTold = false;
  bool stopAfterRange = false;
  // Every connection wound down after the user's stop.
  bool woundDown = false;
  // Pauses begun, to be told on the calling thread.
  std::vector<RetryNotice> notices;
  // Connections neither given up nor wound down.
  int working = 0;
  bool refused = false;
  bool refusalTold = false;
  int retries = 0;
  Outcome ending;
  // The address requests go to, and how many renewals it has had.
  Text url;
  int addressNumber = 0;
  // A connection's address expired: the calling thread asks for the next.
  bool renewalAsked = false;
  int renewalsInRow = 0;  // since the last new byte
  int renewals = 0;
};

}  // namespace quorvane
