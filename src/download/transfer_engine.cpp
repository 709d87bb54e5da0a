#include "download/transfer_engine.h"

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "download/address_renewal.h"
#include "download/connection.h"
#include "download/connection_steps.h"
#include "download/delivery.h"
#include "download/outcome.h"
#include "download/transfer_state.h"
#include "vocabulary/keep_painted_period.h"

namespace quorvane {

namespace {

// Once a connection's address expired, the next is asked for on the calling thread, where the
// routines run; the lock is held, and let go meanwhile.
void RenewWhenAsked(TransferState& state, std::unique_lock<std::mutex>& lock) {
  if (!state.renewalAsked || state.stopping) return;
  lock.unlock();
  state.LookForWindDown();
  const bool windingDown = state.WindingDown();
  AddressRenewal renewal;
  int retries = 0;
  if (!windingDown) renewal = RenewAddressRetrying(state.transfer, retries);
  lock.lock();
  state.retries += retries;
  state.renewalAsked = false;
  // The connections that wait for an address wind down instead.
  if (windingDown) return;
  if (renewal.outcome.code != OutcomeCode::kNone) {
    state.EndLocked(renewal.outcome);
    return;
  }
  state.url = std::move(renewal.url);
  ++state.addressNumber;
  ++state.renewalsInRow;
  ++state.renewals;
  state.changed.notify_all();
}

// Every connection takes its turn on the calling thread.
void RunHere(TransferState& state, std::vector<Connection>& connections) {
  std::unique_lock lock(state.mutex, std::defer_lock);
  while (state.ending.code == OutcomeCode::kNone) {
    for (Connection& connection : connections) {
      StepConnection(state, connection, true);
      lock.lock();
      Deliver(state, lock);
      RenewWhenAsked(state, lock);
      lock.unlock();
      if (state.ending.code != OutcomeCode::kNone) break;
    }
  }
}

void Work(TransferState& state, Connection& connection) {
  while (connection.phase != Connection::Phase::kDone) {
    if (!StepConnection(state, connection, false)) {
      std::unique_lock lock(state.mutex);
      if (state.stopping) return;
      state.changed.wait_for(lock, kWhileWaitingPeriod);
    }
  }
}

std::vector<std::thread> StartThreads(TransferState& state, std::vector<Connection>& connections) {
  std::vector<std::thread> threads;
  for (Connection& connection : connections) {
    try {
      threads.emplace_back([&state, &connection] { Work(state, connection); });
    } catch (const std::system_error&) {
      // The system has no thread left to give: the connections that started carry on.
      std::lock_guard lock(state.mutex);
      state.working = static_cast<int>(threads.size());
      break;
    }
  }
  return threads;
}

// Until the transfer ends, the calling thread appends, reports and looks for a stop.
void Watch(TransferState& state, std::unique_lock<std::mutex>& lock) {
  for (;;) {
    Deliver(state, lock);
    RenewWhenAsked(state, lock);
    if (state.ending.code != OutcomeCode::kNone) return;
    if (state.transfer.stopAsked || state.transfer.windDownAsked) {
      lock.unlock();
      state.LookForWindDown();
      const bool stop = state.transfer.stopAsked && state.transfer.stopAsked();
      lock.lock();
      if (stop) {
        state.EndLocked(MakeOutcome(OutcomeCode::kAborted));
        return;
      }
    }
    state.changed.wait_for(lock, kWhileWaitingPeriod);
  }
}

// Each connection on a thread of its own.
void RunOnThreads(TransferState& state, std::vector<Connection>& connections) {
  std::vector<std::thread> threads = StartThreads(state, connections);
  std::unique_lock lock(state.mutex);
  if (threads.empty()) state.EndLocked(MakeOutcome(OutcomeCode::kNotInitialised));
  Watch(state, lock);
  lock.unlock();
  state.changed.notify_all();
  for (std::thread& thread : threads) thread.join();
  // Pieces that came in while the connections were stopping still belong to the file.
  lock.lock();
  Deliver(state, lock);
}

}  // namespace

TransferResult RunTransfer(const Transfer& transfer, AppendFile& file) {
  std::vector<Connection> connections;
  for (int i = 0; i < transfer.connections; ++i) {
    std::shared_ptr<HttpRequest> request = transfer.makeRequest();
    if (!request) break;
    connections.emplace_back();
    connections.back().request = std::move(request);
    connections.back().index = i;
  }
  if (connections.empty()) return {MakeOutcome(OutcomeCode::kNotInitialised)};
  TransferState state(transfer, file);
  state.working = static_cast<int>(connections.size());
  if (transfer.threads && connections.size() > 1) {
    RunOnThreads(state, connections);
  } else {
    RunHere(state, connections);
  }
  return {state.ending, state.retries, state.renewals, state.url};
}

}  // namespace quorvane
