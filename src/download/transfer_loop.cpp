// The transfer: one ranged GET after another on the same request object, each reply appended
// to the local file only when it provably continues that file.

#include <cstdint>
#include <memory>

#include "download/append_file.h"
#include "download/outcome.h"
#include "download/range_downloader.h"
#include "download/range_reply.h"
#include "text/text.h"

namespace quorvane {

namespace {

// How long one wait for the reply may block before the time-out and the abort flag are
// tested again.
constexpr int kWaitStepMs = 1000;

}  // namespace

bool RangeDownloader::Start() {
  if (!initialised_) {
    outcome_ = MakeOutcome(OutcomeCode::kNotInitialised);
    NotifyFinished();
    return false;
  }
  if (busy_) {
    // The caller of this nested start is told, but the running transfer keeps its outcome.
    const Outcome running = outcome_;
    outcome_ = MakeOutcome(OutcomeCode::kBusy);
    NotifyFinished();
    outcome_ = running;
    return false;
  }
  AppendFile file;
  const AppendFile::OpenResult opened = file.Open(targetPath_, targetLinks_);
  if (opened != AppendFile::OpenResult::kOpened) {
    outcome_ =
        MakeOutcome(opened == AppendFile::OpenResult::kSymbolicLink ? OutcomeCode::kSymbolicLink
                                                                    : OutcomeCode::kCannotOpen);
    NotifyFinished();
    return false;
  }

  std::int64_t nextOffset = file.Length();
  bytesDone_ = nextOffset;
  busy_ = true;
  outcome_ = {};
  abortRequested_ = false;
  // Held here so that a routine that uninitialises the downloader cannot destroy the request
  // object under the running transfer.
  const std::shared_ptr<HttpRequest> request = requestObject_;

  for (;;) {
    const std::int64_t sendTime = SendRangeRequest(*request, nextOffset);
    if (!AwaitReply(*request, sendTime)) {
      break;
    }
    const RangeReply reply = JudgeRangeReply(*request, nextOffset, totalLength_);
    if (reply.outcome.code != OutcomeCode::kNone) {
      outcome_ = reply.outcome;
      break;
    }
    if (!AppendReply(reply, file, nextOffset)) {
      break;
    }
    ReportProgress(sendTime);
    // A progress routine that uninitialised the downloader took the transfer's figures along.
    if (!initialised_) {
      break;
    }
    if (bytesDone_ == totalLength_ || !reply.range) {
      outcome_ = MakeOutcome(OutcomeCode::kComplete);
      break;
    }
    // An abort from inside the progress routine ends the transfer after this range.
    if (abortRequested_) {
      outcome_ = MakeOutcome(OutcomeCode::kStopped);
      break;
    }
  }

  // The code, not the text: a server's reason phrase can read like any text of ours.
  const bool complete = outcome_.code == OutcomeCode::kComplete;
  // A file this transfer created and got nothing for goes again; a complete one stays, even
  // empty, since the server said the remote file is empty too.
  if (complete) {
    file.Close();
  } else {
    file.CloseRemovingIfUnused();
  }
  NotifyFinished();
  ResetCounters();
  return complete;
}

std::int64_t RangeDownloader::SendRangeRequest(HttpRequest& request, std::int64_t nextOffset) {
  quorvane::SendRangeRequest(request, url_, referrer_, nextOffset, nextOffset + chunkSize_ - 1);
  return clock_->NowMs();
}

bool RangeDownloader::AwaitReply(HttpRequest& request, std::int64_t sendTime) {
  // Readiness is tested before every wait, so a reply that is already there costs no wait.
  while (request.ReadyState() != HttpRequest::kReadyStateComplete) {
    if (clock_->NowMs() - sendTime > timeoutMs_) {
      request.Abort();
      outcome_ = MakeOutcome(OutcomeCode::kTimedOut);
      return false;
    }
    if (abortRequested_) {
      // Abort has already stopped the request.
      outcome_ = MakeOutcome(OutcomeCode::kAborted);
      return false;
    }
    request.WaitForResponse(kWaitStepMs);
  }
  return true;
}

bool RangeDownloader::AppendReply(const RangeReply& reply, AppendFile& file,
                                  std::int64_t& nextOffset) {
  // A 416 that names the file's length: nothing more to append.
  if (!reply.range) {
    totalLength_ = reply.total;
    bytesDone_ = nextOffset;
    return true;
  }
  if (!file.Append(reply.body)) {
    outcome_ = MakeOutcome(OutcomeCode::kWriteFailed);
    return false;
  }
  if (totalLength_ == 0) {
    totalLength_ = reply.total;
  }
  // The range lies inside the total, which stays the same, so the count never passes it.
  bytesDone_ += reply.range->last - nextOffset + 1;
  nextOffset = reply.range->last + 1;
  return true;
}

void RangeDownloader::ReportProgress(std::int64_t sendTime) {
  const std::int64_t elapsedMs = clock_->NowMs() - sendTime;
  // Kilobytes per second from the configured chunk, not from the body received.
  const std::int32_t speed =
      elapsedMs <= 0 ? 0 : TruncateToInteger(chunkSize_ / 1.024 / static_cast<double>(elapsedMs));
  if (!progressCallback_) {
    return;
  }
  // A copy, so that a routine that uninitialises the downloader does not destroy itself.
  const ProgressRoutine progress = progressCallback_;
  progress(targetPath_, totalLength_, speed, Percentage());
}

}  // namespace quorvane
