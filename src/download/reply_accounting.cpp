#include "download/reply_accounting.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>

#include "download/content_range.h"
#include "download/outcome.h"
#include "download/range_reply.h"
#include "download/retry_policy.h"
#include "text/text.h"

namespace quorvane {

namespace {

using Phase = Connection::Phase;

constexpr int kTooManyRequests = 429;
constexpr int kServiceUnavailable = 503;

// What a server that allows fewer connections than asked answers on the others.
bool RefusesTheConnection(const Outcome& outcome, int status) {
  switch (outcome.code) {
    case OutcomeCode::kHttpError:
      return status == kServiceUnavailable || status == kTooManyRequests;
    case OutcomeCode::kNoRanges:
    case OutcomeCode::kCannotConnect:
    case OutcomeCode::kConnectTimedOut:
    case OutcomeCode::kReplyBroken:
      return true;
    default:
      return false;
  }
}

// The lock is held.
void LearnTotal(TransferState& state, std::int64_t total) {
  if (state.total) return;
  state.total = total;
  state.plan.LearnTotal(total);
}

// The lock is held.
void Keep(TransferState& state, Connection& c, std::int64_t total, ByteRange range, Bytes body) {
  LearnTotal(state, total);
  std::int64_t last = range.last;
  // Bytes past the range asked for belong to the next range, unless nobody has that yet.
  if (last > c.range.last && !state.plan.Extend(c.range, last)) {
    last = c.range.last;
    body.resize(static_cast<std::size_t>(last - range.first + 1));
  }
  c.range.last = std::max(c.range.last, last);
  if (body.empty()) {
    // The bytes went to the store; none past the range, since the sink takes none.
    state.writer.HoldStored(range.first, last - range.first + 1);
  } else {
    state.writer.Hold(range.first, std::move(body));
  }
  c.offset = last + 1;
  c.failures.Progressed();
  state.renewalsInRow = 0;
  state.changed.notify_all();
}

// Keeps the bytes a reply that broke off brought, when it passed every check so far;
// otherwise the check it failed becomes the failure.
void Harvest(TransferState& state, Connection& c, const ReplySoFar& part, std::int64_t sunk,
             Outcome& outcome) {
  if (part.status == 0) return;
  std::lock_guard lock(state.mutex);
  state.serverAnswered = true;
  RangeReply cut = JudgeCutReply(part, c.offset, state.total.value_or(0), sunk);
  if (cut.outcome.code != OutcomeCode::kNone) {
    outcome = cut.outcome;
    return;
  }
  if (cut.range) {
    Keep(state, c, cut.total, *cut.range, std::move(cut.body));
    state.lastRequestMs = state.transfer.clock->NowMs() - c.wait.sendTime();
  }
}

// Whether the connection waits for the next address: always when its request went to an address
// that has been renewed since; the lock is held.
bool WaitsForNewAddress(TransferState& state, Connection& c) {
  if (c.addressNumber == state.addressNumber) {
    if (state.renewalsInRow >= kMostRenewalsInRow) return false;
    state.renewalAsked = true;
  }
  c.phase = Phase::kRenewing;
  state.changed.notify_all();
  return true;
}

void Failed(TransferState& state, Connection& c, const Outcome& outcome, int status,
            std::optional<std::int64_t> retryAfter, bool addressExpired = false) {
  const Transfer& t = state.transfer;
  std::lock_guard lock(state.mutex);
  if (status != 0) state.serverAnswered = true;
  const ByteRange rest{c.offset, c.range.last};
  if (addressExpired && t.renewAddress && WaitsForNewAddress(state, c)) {
    state.plan.HandBack(rest);
    return;
  }
  const bool transient = IsTransient(outcome, status, state.serverAnswered);
  if (transient) {
    if (const std::optional<std::int64_t> pause = c.failures.Failed(t.retry, retryAfter)) {
      state.plan.HandBack(rest);
      ++state.retries;
      c.pauseUntil = t.clock->NowMs() + *pause;
      c.phase = Phase::kPausing;
      state.notices.push_back({outcome, *pause, c.failures.inRow(), t.retry.retries});
      state.changed.notify_all();
      return;
    }
  }
  // With others still working, a connection the server will not serve is given up.
  if (state.total && state.working > 1 && (transient || RefusesTheConnection(outcome, status))) {
    --state.working;
    state.refused = true;
    state.plan.HandBack(rest);
    c.phase = Phase::kDone;
    state.changed.notify_all();
    return;
  }
  state.EndLocked(outcome);
  c.phase = Phase::kDone;
}

// The checks of the whole reply, and of what its body did to the store.
RangeReply Judge(TransferState& state, Connection& c, std::int64_t sunk) {
  std::int64_t learned = 0;
  Bytes storage;
  {
    std::lock_guard lock(state.mutex);
    learned = state.total.value_or(0);
    storage = state.writer.SpareStorage();
  }
  RangeReply reply = JudgeRangeReply(*c.request, c.offset, learned, std::move(storage), sunk,
                                     c.sink && c.sink->StoppedAtGiveUp());
  if (c.sink && c.sink->WriteFailed()) {
    reply.outcome = MakeOutcome(OutcomeCode::kWriteFailed);
    reply.outcome.systemReason = state.ring->failureReason();
  } else if (c.sink && c.sink->Overflowed()) {
    // More body than the range asked for: which of its bytes are the range's is anybody's
    // guess.
    reply.outcome = MakeOutcome(OutcomeCode::kBodyLengthMismatch);
  }
  return reply;
}

// A reply that passed every check; the lock is held.
void Accept(TransferState& state, Connection& c, RangeReply reply, std::int64_t requestMs) {
  state.serverAnswered = true;
  state.lastRequestMs = requestMs;
  c.phase = Phase::kIdle;
  if (!reply.range) {
    // A 416 that names the file's length: the file is complete already.
    LearnTotal(state, reply.total);
    state.endOfFile = true;
    return;
  }
  Keep(state, c, reply.total, *reply.range, std::move(reply.body));
  // A short reply: the rest of the range is asked for again.
  state.plan.HandBack({c.offset, c.range.last});
}

}  // namespace

void ReplyArrived(TransferState& state, Connection& c) {
  const std::int64_t sunk = c.CloseSink();
  RangeReply reply = Judge(state, c, sunk);
  int status = c.request->Status();
  std::optional<std::int64_t> retryAfter =
      RetryAfterMs(c.request->GetResponseHeader("Retry-After"));
  const std::int64_t requestMs = state.transfer.clock->NowMs() - c.wait.sendTime();
  ReplySoFar part;
  Text contentType;
  if (reply.outcome.code == OutcomeCode::kReplyBroken) {
    part = c.request->PartialReply();
    status = part.status;
    retryAfter = RetryAfterMs(part.Header("Retry-After"));
    contentType = part.Header("Content-Type");
  } else if (reply.outcome.code != OutcomeCode::kNone) {
    contentType = c.request->GetResponseHeader("Content-Type");
  }
  if (reply.outcome.code != OutcomeCode::kNone) {
    Harvest(state, c, part, sunk, reply.outcome);
    Failed(state, c, reply.outcome, status, retryAfter, SaysAddressExpired(status, contentType));
    return;
  }
  std::lock_guard lock(state.mutex);
  Accept(state, c, std::move(reply), requestMs);
}

void ReplyTimedOut(TransferState& state, Connection& c, const ReplySoFar& part, std::int64_t sunk) {
  Outcome outcome = MakeOutcome(OutcomeCode::kTimedOut);
  Harvest(state, c, part, sunk, outcome);
  Failed(state, c, outcome, part.status, RetryAfterMs(part.Header("Retry-After")));
}

void ReplyTooSlow(TransferState& state, Connection& c, const ReplySoFar& part, std::int64_t sunk) {
  Outcome outcome;
  Harvest(state, c, part, sunk, outcome);
  if (outcome.code != OutcomeCode::kNone) {
    Failed(state, c, outcome, part.status, RetryAfterMs(part.Header("Retry-After")));
    return;
  }
  std::lock_guard lock(state.mutex);
  state.plan.HandBack({c.offset, c.range.last});
  c.phase = Phase::kIdle;
  state.changed.notify_all();
}

}  // namespace quorvane
