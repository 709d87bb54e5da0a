#include "download/transfer_engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "download/in_order_writer.h"
#include "download/paced_wait.h"
#include "download/range_plan.h"
#include "download/range_reply.h"
#include "download/reply_wait.h"
#include "download/request_timeout.h"

namespace quorvane {

namespace {

constexpr std::int64_t kStepMs = kWhileWaitingPeriod.count();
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

struct Connection {
  enum class Phase { kIdle, kAwaiting, kPausing, kDone };

  std::shared_ptr<HttpRequest> request;
  Phase phase = Phase::kIdle;
  // What it holds of the plan, and the first byte of it not yet in.
  ByteRange range{};
  std::int64_t offset = 0;
  ReplyWait wait;
  // Where the body of the reply under way goes, with a store.
  std::shared_ptr<RangeSink> sink;
  std::int64_t pauseUntil = 0;
  FailureRun failures;
};

using Phase = Connection::Phase;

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

class Engine {
 public:
  Engine(const Transfer& transfer, AppendFile& file)
      : t_(transfer),
        plan_(file.Length(), transfer.rangeBytes, FirstRangeBytes(transfer), AheadRanges(transfer),
              transfer.connections, transfer.connections > 1,
              transfer.store ? TailRangeBytes(transfer) : 0),
        file_(file),
        ring_(MakeRing(transfer)),
        writer_(file, ring_) {}

  TransferResult Run(std::vector<Connection>& connections) {
    working_ = static_cast<int>(connections.size());
    if (t_.threads && connections.size() > 1) {
      RunOnThreads(connections);
    } else {
      RunHere(connections);
    }
    return {ending_, retries_};
  }

 private:
  // Every connection takes its turn on the calling thread.
  void RunHere(std::vector<Connection>& connections) {
    std::unique_lock lock(mutex_, std::defer_lock);
    while (ending_.code == OutcomeCode::kNone) {
      for (Connection& connection : connections) {
        Step(connection, true);
        lock.lock();
        Deliver(lock);
        lock.unlock();
        if (ending_.code != OutcomeCode::kNone) break;
      }
    }
  }

  // Each connection on a thread of its own; the calling thread appends, reports and looks for a
  // stop.
  void RunOnThreads(std::vector<Connection>& connections) {
    std::vector<std::thread> threads;
    for (Connection& connection : connections) {
      try {
        threads.emplace_back([this, &connection] { Work(connection); });
      } catch (const std::system_error&) {
        // The system has no thread left to give: the connections that started carry on.
        std::lock_guard lock(mutex_);
        working_ = static_cast<int>(threads.size());
        break;
      }
    }
    std::unique_lock lock(mutex_);
    if (threads.empty()) EndLocked(MakeOutcome(OutcomeCode::kNotInitialised));
    for (;;) {
      Deliver(lock);
      if (ending_.code != OutcomeCode::kNone) break;
      if (t_.stopAsked) {
        lock.unlock();
        const bool stop = t_.stopAsked();
        lock.lock();
        if (stop) {
          EndLocked(MakeOutcome(OutcomeCode::kAborted));
          break;
        }
      }
      changed_.wait_for(lock, kWhileWaitingPeriod);
    }
    lock.unlock();
    changed_.notify_all();
    for (std::thread& thread : threads) thread.join();
    // Pieces that came in while the connections were stopping still belong to the file.
    lock.lock();
    Deliver(lock);
  }

  void Work(Connection& connection) {
    while (connection.phase != Phase::kDone) {
      if (!Step(connection, false)) {
        std::unique_lock lock(mutex_);
        if (stopping_) return;
        changed_.wait_for(lock, kWhileWaitingPeriod);
      }
    }
  }

  // One bounded piece of a connection's work; false when it had nothing to do.
  bool Step(Connection& c, bool callingThread) {
    switch (c.phase) {
      case Phase::kIdle: {
        std::optional<ByteRange> range;
        {
          std::lock_guard lock(mutex_);
          if (stopping_) {
            c.phase = Phase::kDone;
            return false;
          }
          range = plan_.Next(writer_.length());
        }
        if (!range) return false;
        c.range = *range;
        c.offset = range->first;
        if (ring_) {
          c.sink = std::make_shared<RangeSink>(ring_, range->first, range->last - range->first + 1);
          c.request->SetBodySink(c.sink);
        }
        SendRangeRequest(*c.request, t_.url, t_.referrer, c.offset, c.range.last);
        c.wait.Sent(t_.clock->NowMs(),
                    RequestTimeoutMs(c.range.last - c.offset + 1, t_.rateLimit, t_.connections),
                    t_.retry.stallMs);
        c.phase = Phase::kAwaiting;
        return true;
      }
      case Phase::kAwaiting:
        Await(c, callingThread);
        return true;
      case Phase::kPausing:
        Pause(c, callingThread);
        return true;
      case Phase::kDone:
        break;
    }
    return false;
  }

  // One pass of the wait for a reply: its arrival, the time-out and the stall limit, then the
  // stop, then a wait of one step.
  void Await(Connection& c, bool callingThread) {
    switch (c.wait.Check(*c.request, t_.clock->NowMs())) {
      case ReplyWait::State::kArrived:
        Completed(c);
        return;
      case ReplyWait::State::kTimedOut:
      case ReplyWait::State::kStalled: {
        // What the reply brought so far is read before the abort drops it.
        const ReplySoFar part = c.request->PartialReply();
        c.request->Abort();
        const std::int64_t sunk = CloseSink(c);
        Outcome outcome = MakeOutcome(OutcomeCode::kTimedOut);
        Harvest(c, part, sunk, outcome);
        Failed(c, outcome, part.status, RetryAfterMs(part.Header("Retry-After")));
        return;
      }
      case ReplyWait::State::kWaiting:
        break;
    }
    if (StopAsked(callingThread)) {
      // A stop from the calling thread has stopped the request already.
      if (!callingThread) c.request->Abort();
      static_cast<void>(CloseSink(c));
      Stopped(c);
      return;
    }
    c.request->WaitForResponse(t_.waitStepMs);
  }

  // Nothing more reaches the store for this request; the body bytes it kept.
  static std::int64_t CloseSink(Connection& c) {
    if (!c.sink) return 0;
    c.sink->Close();
    return c.sink->Kept();
  }

  void Completed(Connection& c) {
    const std::int64_t sunk = CloseSink(c);
    std::int64_t learned = 0;
    Bytes storage;
    {
      std::lock_guard lock(mutex_);
      learned = total_.value_or(0);
      storage = writer_.SpareStorage();
    }
    RangeReply reply = JudgeRangeReply(*c.request, c.offset, learned, std::move(storage), sunk);
    if (c.sink && c.sink->WriteFailed()) {
      reply.outcome = MakeOutcome(OutcomeCode::kWriteFailed);
      reply.outcome.systemReason = ring_->failureReason();
    } else if (c.sink && c.sink->Overflowed()) {
      // More body than the range asked for: which of its bytes are the range's is anybody's
      // guess.
      reply.outcome = MakeOutcome(OutcomeCode::kBodyLengthMismatch);
    }
    int status = c.request->Status();
    std::optional<std::int64_t> retryAfter =
        RetryAfterMs(c.request->GetResponseHeader("Retry-After"));
    const std::int64_t requestMs = t_.clock->NowMs() - c.wait.sendTime();
    ReplySoFar part;
    if (reply.outcome.code == OutcomeCode::kReplyBroken) {
      part = c.request->PartialReply();
      status = part.status;
      retryAfter = RetryAfterMs(part.Header("Retry-After"));
    }
    if (reply.outcome.code != OutcomeCode::kNone) {
      Harvest(c, part, sunk, reply.outcome);
      Failed(c, reply.outcome, status, retryAfter);
      return;
    }
    std::lock_guard lock(mutex_);
    serverAnswered_ = true;
    lastRequestMs_ = requestMs;
    c.phase = Phase::kIdle;
    if (!reply.range) {
      // A 416 that names the file's length: the file is complete already.
      LearnTotal(reply.total);
      endOfFile_ = true;
      return;
    }
    Keep(c, reply.total, *reply.range, std::move(reply.body));
    // A short reply: the rest of the range is asked for again.
    plan_.HandBack({c.offset, c.range.last});
  }

  // Keeps the bytes a reply that broke off brought, when it passed every check so far;
  // otherwise the check it failed becomes the failure.
  void Harvest(Connection& c, const ReplySoFar& part, std::int64_t sunk, Outcome& outcome) {
    if (part.status == 0) return;
    std::lock_guard lock(mutex_);
    serverAnswered_ = true;
    RangeReply cut = JudgeCutReply(part, c.offset, total_.value_or(0), sunk);
    if (cut.outcome.code != OutcomeCode::kNone) {
      outcome = cut.outcome;
      return;
    }
    if (cut.range) {
      Keep(c, cut.total, *cut.range, std::move(cut.body));
      lastRequestMs_ = t_.clock->NowMs() - c.wait.sendTime();
    }
  }

  // The lock is held.
  void Keep(Connection& c, std::int64_t total, ByteRange range, Bytes body) {
    LearnTotal(total);
    std::int64_t last = range.last;
    // Bytes past the range asked for belong to the next range, unless nobody has that yet.
    if (last > c.range.last && !plan_.Extend(c.range, last)) {
      last = c.range.last;
      body.resize(static_cast<std::size_t>(last - range.first + 1));
    }
    c.range.last = std::max(c.range.last, last);
    if (body.empty()) {
      // The bytes went to the store; none past the range, since the sink takes none.
      writer_.HoldStored(range.first, last - range.first + 1);
    } else {
      writer_.Hold(range.first, std::move(body));
    }
    c.offset = last + 1;
    c.failures.Progressed();
    changed_.notify_all();
  }

  void LearnTotal(std::int64_t total) {
    if (total_) return;
    total_ = total;
    plan_.LearnTotal(total);
  }

  void Failed(Connection& c, const Outcome& outcome, int status,
              std::optional<std::int64_t> retryAfter) {
    std::lock_guard lock(mutex_);
    if (status != 0) serverAnswered_ = true;
    const ByteRange rest{c.offset, c.range.last};
    const bool transient = IsTransient(outcome, status, serverAnswered_);
    if (transient) {
      if (const std::optional<std::int64_t> pause = c.failures.Failed(t_.retry, retryAfter)) {
        plan_.HandBack(rest);
        ++retries_;
        c.pauseUntil = t_.clock->NowMs() + *pause;
        c.phase = Phase::kPausing;
        notices_.push_back({outcome, *pause, c.failures.inRow(), t_.retry.retries});
        changed_.notify_all();
        return;
      }
    }
    // With others still working, a connection the server will not serve is given up.
    if (total_ && working_ > 1 && (transient || RefusesTheConnection(outcome, status))) {
      --working_;
      refused_ = true;
      plan_.HandBack(rest);
      c.phase = Phase::kDone;
      changed_.notify_all();
      return;
    }
    EndLocked(outcome);
    c.phase = Phase::kDone;
  }

  void Pause(Connection& c, bool callingThread) {
    const std::int64_t now = t_.clock->NowMs();
    if (now >= c.pauseUntil) {
      c.phase = Phase::kIdle;
      return;
    }
    if (StopAsked(callingThread)) {
      Stopped(c);
      return;
    }
    t_.clock->SleepMs(std::min(kStepMs, c.pauseUntil - now));
    // The start of the pause was told with its notice; the routine may ask for a stop, which
    // the next step sees before it waits again.
    if (const std::int64_t left = c.pauseUntil - t_.clock->NowMs();
        callingThread && t_.whilePausing && left > 0) {
      t_.whilePausing(left);
    }
  }

  [[nodiscard]] bool StopAsked(bool callingThread) {
    if (!callingThread) return stopping_;
    return t_.stopAsked && t_.stopAsked();
  }

  void Stopped(Connection& c) {
    std::lock_guard lock(mutex_);
    EndLocked(MakeOutcome(OutcomeCode::kAborted));
    c.phase = Phase::kDone;
  }

  // Appends what continues the file and tells the routines, on the calling thread; the lock is
  // held and let go around the writes and the routines.
  void Deliver(std::unique_lock<std::mutex>& lock) {
    for (;;) {
      // Written without the lock, so that no connection waits for the disk.
      lock.unlock();
      const InOrderWriter::Step step = writer_.AppendNext();
      lock.lock();
      if (step == InOrderWriter::Step::kFailed) {
        Outcome failed = MakeOutcome(OutcomeCode::kWriteFailed);
        failed.systemReason =
            writer_.readFailure().empty() ? file_.failureReason() : writer_.readFailure();
        EndLocked(failed);
      }
      if (step != InOrderWriter::Step::kAppended) break;
      // A connection may wait for the file to grow before it asks for more.
      changed_.notify_all();
      Report(lock);
    }
    if (endOfFile_ && !endOfFileTold_) {
      endOfFileTold_ = true;
      Report(lock);
    }
    while (!notices_.empty()) {
      const RetryNotice notice = notices_.front();
      notices_.erase(notices_.begin());
      if (t_.retrying) {
        lock.unlock();
        t_.retrying(notice);
        lock.lock();
      }
    }
    if (refused_ && !refusalTold_) {
      refusalTold_ = true;
      if (t_.connectionRefused) {
        lock.unlock();
        t_.connectionRefused();
        lock.lock();
      }
    }
    if (total_ && writer_.length() == *total_) {
      EndLocked(MakeOutcome(OutcomeCode::kComplete));
    } else if (stopAfterRange_) {
      EndLocked(MakeOutcome(OutcomeCode::kStopped));
    }
  }

  void Report(std::unique_lock<std::mutex>& lock) {
    if (!t_.progress) return;
    const TransferProgress progress{writer_.length(), total_.value_or(0), lastRequestMs_};
    lock.unlock();
    const bool goOn = t_.progress(progress);
    lock.lock();
    if (!goOn) stopAfterRange_ = true;
  }

  // The first reason to end wins; the lock is held.
  void EndLocked(const Outcome& outcome) {
    if (ending_.code == OutcomeCode::kNone) ending_ = outcome;
    stopping_ = true;
    changed_.notify_all();
  }

  const Transfer& t_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> stopping_ = false;
  RangePlan plan_;
  const AppendFile& file_;
  std::shared_ptr<RangeRing> ring_;
  InOrderWriter writer_;
  std::optional<std::int64_t> total_;
  bool serverAnswered_ = false;
  std::int64_t lastRequestMs_ = 0;
  bool endOfFile_ = false;
  bool endOfFileTold_ = false;
  bool stopAfterRange_ = false;
  std::vector<RetryNotice> notices_;
  int working_ = 0;
  bool refused_ = false;
  bool refusalTold_ = false;
  int retries_ = 0;
  Outcome ending_;
};

}  // namespace

TransferResult RunTransfer(const Transfer& transfer, AppendFile& file) {
  std::vector<Connection> connections;
  for (int i = 0; i < transfer.connections; ++i) {
    std::shared_ptr<HttpRequest> request = transfer.makeRequest();
    if (!request) break;
    connections.emplace_back();
    connections.back().request = std::move(request);
  }
  if (connections.empty()) return {MakeOutcome(OutcomeCode::kNotInitialised)};
  Engine engine(transfer, file);
  return engine.Run(connections);
}

}  // namespace quorvane
