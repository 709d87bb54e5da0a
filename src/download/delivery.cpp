/*
 * Runs one pass of the delivering thread: moves held pieces into the file, passes on progress,
 * retries and a refused connection, then decides whether the transfer is over. The state is read
 * and changed under the caller's lock, and each helper returns with that lock held again. Because
 * the state can change while it is let go, notices are removed and told-flags set before a routine
 * is called, and the ending is judged last.
 */
#include "download/delivery.h"

#include "download/in_order_writer.h"
#include "download/outcome.h"
#include "download/transfer_engine.h"

namespace quorvane {

namespace {

void Report(TransferState& state, std::unique_lock<std::mutex>& lock) {
  if (!state.transfer.progress) return;
  // Copied under the lock, before the routine runs without it; an unknown total is reported as 0.
  const TransferProgress progress{state.writer.length(), state.total.value_or(0),
                                  state.lastRequestMs};
  lock.unlock();
  const bool goOn = state.transfer.progress(progress);
  lock.lock();
  if (!goOn) state.stopAfterRange = true;
}

void AppendInOrder(TransferState& state, std::unique_lock<std::mutex>& lock) {
  for (;;) {
    lock.unlock();
    const InOrderWriter::Step step = state.writer.AppendNext();
    lock.lock();
    if (step == InOrderWriter::Step::kFailed) {
      Outcome failed = MakeOutcome(OutcomeCode::kWriteFailed);
      // An empty read failure means the ring was not at fault, so the file's own reason is used.
      failed.systemReason = state.writer.readFailure().empty() ? state.file.failureReason()
                                                               : state.writer.readFailure();
      state.EndLocked(failed);
    }
    if (step != InOrderWriter::Step::kAppended) return;
    // A connection may wait for the file to grow before it asks for more.
    state.changed.notify_all();
    Report(state, lock);
  }
}

void TellRetries(TransferState& state, std::unique_lock<std::mutex>& lock) {
  while (!state.notices.empty()) {
    const RetryNotice notice = state.notices.front();
    state.notices.erase(state.notices.begin());
    if (state.transfer.retrying) {
      lock.unlock();
      state.transfer.retrying(notice);
      lock.lock();
    }
  }
}

void TellRefusal(TransferState& state, std::unique_lock<std::mutex>& lock) {
  if (!state.refused || state.refusalTold) return;
  state.refusalTold = true;
  if (state.transfer.connectionRefused) {
    lock.unlock();
    state.transfer.connectionRefused();
    lock.lock();
  }
}

}  // namespace

void Deliver(TransferState& state, std::unique_lock<std::mutex>& lock) {
  AppendInOrder(state, lock);
  if (state.endOfFile && !state.endOfFileTold) {
    state.endOfFileTold = true;
    Report(state, lock);
  }
  TellRetries(state, lock);
  TellRefusal(state, lock);
  // Tested before the stop, so with a total of 500 and 500 bytes written the outcome is kComplete
  // even when progress has just asked to stop.
  if (state.total && state.writer.length() == *state.total) {
    state.EndLocked(MakeOutcome(OutcomeCode::kComplete));
  } else if (state.stopAfterRange) {
    state.EndLocked(MakeOutcome(OutcomeCode::kStopped));
  } else if (state.woundDown) {
    state.EndLocked(MakeOutcome(OutcomeCode::kAborted));
  }
}

}  // namespace quorvane
