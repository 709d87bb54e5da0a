#include "download/parallel_download.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "download/content_range.h"
#include "download/range_reply.h"

namespace quorvane {

namespace {

// How often a waiting connection looks whether the transfer is stopping, and the calling
// thread whether a stop is asked.
constexpr int kWaitStepMs = 50;
constexpr int kTooManyRequests = 429;
constexpr int kServiceUnavailable = 503;
constexpr std::int64_t kFirstRangeBytes = std::int64_t{64} * 1024;

// A request is given up when it averages under 100 bytes a second, as with one connection.
std::int64_t TimeoutFor(std::int64_t bytes) {
  return bytes * 10;
}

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

class Transfer {
 public:
  Transfer(const ParallelDownload& download, AppendFile& file)
      : download_(download), file_(file), written_(file.Length()), handedOut_(written_) {}

  Outcome Run(const std::vector<std::shared_ptr<HttpRequest>>& requests);

 private:
  void Work(HttpRequest& request);
  // The next range for a connection; empty when the connection must end.
  std::optional<ByteRange> NextRange();
  // False when the connection must end.
  bool Fetch(HttpRequest& request, ByteRange range);
  bool Await(HttpRequest& request, std::int64_t sendTime, std::int64_t timeoutMs);
  // The first reason to end wins; the lock is held.
  void EndLocked(const Outcome& outcome);
  // Appends every piece that continues the file; false when a write fails. The lock is held
  // and let go around the writes and the progress routine.
  bool AppendArrived(std::unique_lock<std::mutex>& lock);
  // Calls the routine the first time a connection has been given up, without the lock.
  void TellRefusal(std::unique_lock<std::mutex>& lock);

  const ParallelDownload& download_;
  AppendFile& file_;
  std::atomic<bool> stopping_ = false;
  std::mutex copying_;

  std::mutex mutex_;
  std::condition_variable changed_;
  // Only the calling thread changes it, under the lock.
  std::int64_t written_;
  // The first byte no connection has been given yet.
  std::int64_t handedOut_;
  // Unknown until the first reply states it.
  std::optional<std::int64_t> total_;
  bool firstRangeOut_ = false;
  // Pieces that arrived before the bytes in front of them, by their first byte.
  std::map<std::int64_t, Bytes> arrived_;
  // Ranges of connections that were given up, to be fetched on another.
  std::vector<ByteRange> givenBack_;
  int working_ = 0;
  bool refused_ = false;
  bool refusalTold_ = false;
  // A 416 said the file already ends where the first range began.
  bool endOfFile_ = false;
  Outcome ending_;
};

Outcome Transfer::Run(const std::vector<std::shared_ptr<HttpRequest>>& requests) {
  working_ = static_cast<int>(requests.size());
  std::vector<std::thread> threads;
  for (const std::shared_ptr<HttpRequest>& request : requests) {
    try {
      threads.emplace_back([this, request] { Work(*request); });
    } catch (const std::system_error&) {
      // The system has no thread left to give: the connections that started carry on.
      std::lock_guard lock(mutex_);
      working_ = static_cast<int>(threads.size());
      break;
    }
  }
  {
    std::unique_lock lock(mutex_);
    if (threads.empty()) {
      EndLocked(MakeOutcome(OutcomeCode::kNotInitialised));
    }
    for (;;) {
      if (!AppendArrived(lock)) {
        break;
      }
      TellRefusal(lock);
      if (total_ && (written_ == *total_ || endOfFile_)) {
        EndLocked(MakeOutcome(OutcomeCode::kComplete));
      }
      if (ending_.code != OutcomeCode::kNone) {
        break;
      }
      if (download_.stopAsked) {
        lock.unlock();
        const bool stop = download_.stopAsked();
        lock.lock();
        if (stop) {
          EndLocked(MakeOutcome(OutcomeCode::kAborted));
          break;
        }
      }
      changed_.wait_for(lock, std::chrono::milliseconds(kWaitStepMs));
    }
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads) {
    thread.join();
  }
  // Pieces that came in while the connections were stopping still belong to the file.
  std::unique_lock lock(mutex_);
  if (ending_.code != OutcomeCode::kWriteFailed) {
    static_cast<void>(AppendArrived(lock));
  }
  TellRefusal(lock);
  return ending_;
}

void Transfer::TellRefusal(std::unique_lock<std::mutex>& lock) {
  if (!refused_ || refusalTold_) {
    return;
  }
  refusalTold_ = true;
  if (download_.connectionRefused) {
    lock.unlock();
    download_.connectionRefused();
    lock.lock();
  }
}

bool Transfer::AppendArrived(std::unique_lock<std::mutex>& lock) {
  for (auto next = arrived_.find(written_); next != arrived_.end();
       next = arrived_.find(written_)) {
    const Bytes piece = std::move(next->second);
    arrived_.erase(next);
    lock.unlock();
    const bool appended = file_.Append(piece);
    lock.lock();
    if (!appended) {
      EndLocked(MakeOutcome(OutcomeCode::kWriteFailed));
      return false;
    }
    written_ += static_cast<std::int64_t>(piece.size());
    changed_.notify_all();
    if (download_.progress) {
      const std::int64_t total = total_.value_or(0);
      const std::int64_t length = written_;
      lock.unlock();
      download_.progress(total, length);
      lock.lock();
    }
  }
  return true;
}

void Transfer::EndLocked(const Outcome& outcome) {
  if (ending_.code == OutcomeCode::kNone) {
    ending_ = outcome;
  }
  stopping_ = true;
  changed_.notify_all();
}

void Transfer::Work(HttpRequest& request) {
  while (const std::optional<ByteRange> range = NextRange()) {
    if (!Fetch(request, *range)) {
      return;
    }
  }
}

std::optional<ByteRange> Transfer::NextRange() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) {
      return std::nullopt;
    }
    if (!givenBack_.empty()) {
      const auto first = std::min_element(
          givenBack_.begin(), givenBack_.end(),
          [](const ByteRange& a, const ByteRange& b) { return a.first < b.first; });
      const ByteRange range = *first;
      givenBack_.erase(first);
      return range;
    }
    // One range more than there are connections: a connection whose range came in before the
    // one in front of it goes on with the next instead of standing idle.
    const std::int64_t window = (download_.connections + 1) * download_.rangeBytes;
    if (!total_ ? !firstRangeOut_ : handedOut_ < *total_ && handedOut_ - written_ < window) {
      // The first range only has to bring the file's size, while every other connection
      // waits for it: a short one.
      const std::int64_t size =
          firstRangeOut_ ? download_.rangeBytes : std::min(download_.rangeBytes, kFirstRangeBytes);
      firstRangeOut_ = true;
      std::int64_t last = handedOut_ + size - 1;
      if (total_) {
        last = std::min(last, *total_ - 1);
      }
      const ByteRange range{handedOut_, last};
      handedOut_ = last + 1;
      return range;
    }
    changed_.wait(lock);
  }
}

bool Transfer::Fetch(HttpRequest& request, ByteRange range) {
  Bytes piece;
  std::int64_t offset = range.first;
  // A server may send less than asked: the rest is asked for again on this connection.
  while (offset <= range.last) {
    SendRangeRequest(request, download_.url, download_.referrer, offset, range.last);
    if (!Await(request, download_.clock->NowMs(), TimeoutFor(range.last - offset + 1))) {
      return false;
    }
    std::int64_t learned = 0;
    {
      std::lock_guard lock(mutex_);
      learned = total_.value_or(0);
    }
    RangeReply reply;
    int status = 0;
    {
      // The body is copied out of the request object: one connection at a time, so that at
      // most one range is held twice.
      std::lock_guard copying(copying_);
      reply = JudgeRangeReply(request, offset, learned);
      status = request.Status();
      // Opened again at once, so that the request object lets go of the reply it holds while
      // this connection waits for its next range.
      request.Open("GET", download_.url, true);
    }
    if (reply.outcome.code != OutcomeCode::kNone || !reply.range) {
      std::lock_guard lock(mutex_);
      if (!piece.empty()) {
        arrived_.emplace(range.first, std::move(piece));
      }
      if (reply.outcome.code == OutcomeCode::kNone) {
        // Only the first range can meet a 416 that names its offset: the file is complete.
        total_ = reply.total;
        endOfFile_ = true;
        changed_.notify_all();
      } else if (learned != 0 && working_ > 1 && RefusesTheConnection(reply.outcome, status)) {
        --working_;
        refused_ = true;
        givenBack_.push_back({offset, range.last});
        changed_.notify_all();
      } else {
        EndLocked(reply.outcome);
      }
      return false;
    }
    // Bytes past the range asked for belong to the next range, which another connection
    // fetches.
    const std::int64_t last = std::min(reply.range->last, range.last);
    reply.body.resize(static_cast<std::size_t>(last - offset + 1));
    if (piece.empty()) {
      piece = std::move(reply.body);
    } else {
      piece.insert(piece.end(), reply.body.begin(), reply.body.end());
    }
    offset = last + 1;
    if (learned == 0) {
      std::lock_guard lock(mutex_);
      total_ = reply.total;
      range.last = std::min(range.last, reply.total - 1);
      handedOut_ = std::min(handedOut_, reply.total);
      changed_.notify_all();
    }
  }
  std::lock_guard lock(mutex_);
  arrived_.emplace(range.first, std::move(piece));
  changed_.notify_all();
  return true;
}

bool Transfer::Await(HttpRequest& request, std::int64_t sendTime, std::int64_t timeoutMs) {
  while (request.ReadyState() != HttpRequest::kReadyStateComplete) {
    if (stopping_) {
      request.Abort();
      return false;
    }
    if (download_.clock->NowMs() - sendTime > timeoutMs) {
      request.Abort();
      std::lock_guard lock(mutex_);
      EndLocked(MakeOutcome(OutcomeCode::kTimedOut));
      return false;
    }
    request.WaitForResponse(kWaitStepMs);
  }
  return true;
}

}  // namespace

Outcome RunParallelDownload(const ParallelDownload& download) {
  std::vector<std::shared_ptr<HttpRequest>> requests;
  for (int i = 0; i < download.connections; ++i) {
    std::shared_ptr<HttpRequest> request = download.makeRequest();
    if (!request) {
      break;
    }
    requests.push_back(std::move(request));
  }
  if (requests.empty()) {
    return MakeOutcome(OutcomeCode::kNotInitialised);
  }
  AppendFile file;
  const AppendFile::OpenResult opened = file.Open(download.targetPath, download.links);
  if (opened != AppendFile::OpenResult::kOpened) {
    return MakeOutcome(opened == AppendFile::OpenResult::kSymbolicLink ? OutcomeCode::kSymbolicLink
                                                                       : OutcomeCode::kCannotOpen);
  }
  Transfer transfer(download, file);
  Outcome outcome = transfer.Run(requests);
  // As with one connection: a file this transfer created and got nothing for goes again.
  if (outcome.code == OutcomeCode::kComplete) {
    file.Close();
  } else {
    file.CloseRemovingIfUnused();
  }
  return outcome;
}

}  // namespace quorvane
