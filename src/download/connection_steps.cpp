#include "download/connection_steps.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "download/content_range.h"
#include "download/http_request.h"
#include "download/outcome.h"
#include "download/range_reply.h"
#include "download/range_store.h"
#include "download/range_takeover.h"
#include "download/reply_accounting.h"
#include "download/reply_wait.h"
#include "download/request_timeout.h"
#include "vocabulary/keep_painted_period.h"

namespace quorvane {

namespace {

using Phase = Connection::Phase;

constexpr std::int64_t kStepMs = kWhileWaitingPeriod.count();

// On the calling thread the user's stop is looked for too.
[[nodiscard]] bool StopAsked(TransferState& state, bool callingThread) {
  if (!callingThread) return state.stopping;
  state.LookForWindDown();
  return state.transfer.stopAsked && state.transfer.stopAsked();
}

void Stopped(TransferState& state, Connection& c) {
  std::lock_guard lock(state.mutex);
  state.EndLocked(MakeOutcome(OutcomeCode::kAborted));
  c.phase = Phase::kDone;
}

// False while the plan has no range to give.
bool SendNext(TransferState& state, Connection& c) {
  if (state.WindingDown()) {
    state.WoundDown(c);
    return false;
  }
  const Transfer& t = state.transfer;
  Text url;
  {
    std::lock_guard lock(state.mutex);
    if (state.stopping) {
      c.phase = Phase::kDone;
      return false;
    }
    std::optional<ByteRange> range = state.plan.Next(state.writer.length());
    if (!range) range = TakeOverRangeEnd(state, c.index);
    if (!range) return false;
    c.range = *range;
    c.offset = range->first;
    url = state.url;
    c.addressNumber = state.addressNumber;
    if (state.ring) {
      c.sink =
          std::make_shared<RangeSink>(state.ring, range->first, range->last - range->first + 1);
      state.underway[static_cast<std::size_t>(c.index)] = {c.sink, t.clock->NowMs()};
    }
  }
  if (c.sink) c.request->SetBodySink(c.sink);
  SendRangeRequest(*c.request, url, t.referrer, c.offset, c.range.last);
  c.speed.Sent(t.clock->NowMs());
  c.wait.Sent(t.clock->NowMs(),
              RequestTimeoutMs(c.range.last - c.offset + 1, t.rateLimit, t.connections),
              t.retry.stallMs);
  c.phase = Phase::kAwaiting;
  return true;
}

// Whether the reply under way comes in far slower than its peers'; its speed is shown to them.
bool Lags(TransferState& state, Connection& c) {
  const std::optional<std::int64_t> perSecond = c.speed.PerSecond();
  c.speedShown = perSecond.has_value();
  std::lock_guard lock(state.mutex);
  state.speeds.Set(c.index, perSecond);
  return !state.WindingDown() && state.speeds.Lags(c.index);
}

// Like a stall, but no failure: what came is kept, and the rest goes out again at once. The
// abort drops the connection, so the next request opens another; measured afresh, it is judged
// again only after a few seconds, so a connection is not replaced over and over.
void Replace(TransferState& state, Connection& c) {
  const ReplySoFar part = c.request->PartialReply();
  c.request->Abort();
  const std::int64_t sunk = c.CloseSink();
  c.speed.Restart();
  ReplyTooSlow(state, c, part, sunk);
}

// A connection that does not fetch has no speed to compare.
void HideSpeed(TransferState& state, Connection& c) {
  c.speedShown = false;
  std::lock_guard lock(state.mutex);
  state.speeds.Set(c.index, std::nullopt);
}

// One pass of the wait for a reply: its arrival, the time-out and the stall limit, a reply far
// slower than its peers', then the stop, then a wait of one step.
void Await(TransferState& state, Connection& c, bool callingThread) {
  const std::int64_t now = state.transfer.clock->NowMs();
  c.speed.Sample(now, c.request->BytesReceived());
  switch (c.wait.Check(*c.request, now)) {
    case ReplyWait::State::kArrived:
      ReplyArrived(state, c);
      return;
    case ReplyWait::State::kTimedOut:
    case ReplyWait::State::kStalled: {
      // What the reply brought so far is read before the abort drops it.
      const ReplySoFar part = c.request->PartialReply();
      c.request->Abort();
      const std::int64_t sunk = c.CloseSink();
      ReplyTimedOut(state, c, part, sunk);
      return;
    }
    case ReplyWait::State::kWaiting:
      break;
  }
  if (Lags(state, c)) {
    Replace(state, c);
    return;
  }
  if (StopAsked(state, callingThread)) {
    // A stop from the calling thread has stopped the request already.
    if (!callingThread) c.request->Abort();
    static_cast<void>(c.CloseSink());
    Stopped(state, c);
    return;
  }
  std::int64_t stepMs = state.transfer.waitStepMs;
  if (state.WindingDown()) {
    // The range the file waits for has the grace, counted from the stop; a range further on
    // could not be appended without it, so it goes at once.
    stepMs = std::min(stepMs, state.windDownSince + state.transfer.windDownGraceMs -
                                  state.transfer.clock->NowMs());
    if (stepMs <= 0 || !state.HoldsTheFilesEnd(c)) {
      c.request->Abort();
      static_cast<void>(c.CloseSink());
      state.WoundDown(c);
      return;
    }
  }
  c.request->WaitForResponse(static_cast<int>(stepMs));
}

void Pause(TransferState& state, Connection& c, bool callingThread) {
  const Transfer& t = state.transfer;
  const std::int64_t now = t.clock->NowMs();
  if (now >= c.pauseUntil) {
    c.phase = Phase::kIdle;
    return;
  }
  if (StopAsked(state, callingThread)) {
    Stopped(state, c);
    return;
  }
  if (state.WindingDown()) {
    state.WoundDown(c);
    return;
  }
  t.clock->SleepMs(std::min(kStepMs, c.pauseUntil - now));
  // The start of the pause was told with its notice; the routine may ask for a stop, which
  // the next step sees before it waits again.
  if (const std::int64_t left = c.pauseUntil - t.clock->NowMs();
      callingThread && t.whilePausing && left > 0) {
    t.whilePausing(left);
  }
}

// False while the address it waits for has not come.
bool AwaitAddress(TransferState& state, Connection& c, bool callingThread) {
  if (StopAsked(state, callingThread)) {
    Stopped(state, c);
    return true;
  }
  if (state.WindingDown()) {
    state.WoundDown(c);
    return true;
  }
  std::lock_guard lock(state.mutex);
  if (state.stopping) {
    c.phase = Phase::kDone;
    return true;
  }
  if (c.addressNumber == state.addressNumber) return false;
  c.phase = Phase::kIdle;
  return true;
}

bool Step(TransferState& state, Connection& c, bool callingThread) {
  switch (c.phase) {
    case Phase::kIdle:
      return SendNext(state, c);
    case Phase::kAwaiting:
      Await(state, c, callingThread);
      return true;
    case Phase::kPausing:
      Pause(state, c, callingThread);
      return true;
    case Phase::kRenewing:
      return AwaitAddress(state, c, callingThread);
    case Phase::kDone:
      break;
  }
  return false;
}

}  // namespace

bool StepConnection(TransferState& state, Connection& c, bool callingThread) {
  const bool worked = Step(state, c, callingThread);
  if (c.speedShown && c.phase != Phase::kIdle && c.phase != Phase::kAwaiting) HideSpeed(state, c);
  return worked;
}

}  // namespace quorvane
