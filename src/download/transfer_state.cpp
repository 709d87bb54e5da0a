#include "download/transfer_state.h"

#include <algorithm>

namespace quorvane {

namespace {

std::int64_t FirstRangeBytes(const Transfer& transfer) {
  return transfer.firstRangeBytes > 0 ? transfer.firstRangeBytes : transfer.rangeBytes;
}

// The shortest a shared last range gets: its round trip stays small beside its bytes.
std::int64_t TailRangeBytes(const Transfer& transfer) {
  return std::max(FirstRangeBytes(transfer), transfer.rangeBytes / 32);
}

// How many ranges may be out past the file's end. One more than there are connections, so that
// a connection whose range came in before the one in front of it goes on with the next instead
// of standing idle; in memory no more. A store holds twice as many, so that every connection
// goes on while the range in front is still coming in.
int AheadRanges(const Transfer& transfer) {
  return transfer.store ? 2 * transfer.connections + 1 : transfer.connections + 1;
}

// Every byte of a range in the store lies less than one range more than those out past the
// file's end.
std::shared_ptr<RangeRing> MakeRing(const Transfer& transfer) {
  if (!transfer.store) return nullptr;
  const std::int64_t longest = std::max(transfer.rangeBytes, FirstRangeBytes(transfer));
  return std::make_shared<RangeRing>(transfer.store, (AheadRanges(transfer) + 1) * longest);
}

}  // namespace

TransferState::TransferState(const Transfer& settings, AppendFile& target)
    : transfer(settings),
      plan(target.Length(), settings.rangeBytes, FirstRangeBytes(settings), AheadRanges(settings),
           settings.connections, settings.connections > 1,
           settings.store ? TailRangeBytes(settings) : 0),
      smallestPiece(TailRangeBytes(settings)),
      speeds(settings.connections),
      underway(static_cast<std::size_t>(settings.connections)),
      file(target),
      ring(MakeRing(settings)),
      writer(target, ring),
      url(settings.url) {}

void TransferState::EndLocked(const Outcome& outcome) {
  if (ending.code == OutcomeCode::kNone) ending = outcome;
  stopping = true;
  changed.notify_all();
}

void TransferState::LookForWindDown() {
  if (!WindingDown() && transfer.windDownAsked && transfer.windDownAsked()) {
    windDownSince = transfer.clock->NowMs();
  }
}

void TransferState::WoundDown(Connection& connection) {
  std::lock_guard lock(mutex);
  connection.phase = Connection::Phase::kDone;
  // The delivery ends the transfer, once what came in is appended: it may be complete.
  if (--working == 0) {
    woundDown = true;
    changed.notify_all();
  }
}

bool TransferState::HoldsTheFilesEnd(const Connection& connection) {
  std::lock_guard lock(mutex);
  const std::int64_t end = writer.length();
  return connection.range.first <= end && end <= connection.range.last;
}

}  // namespace quorvane
