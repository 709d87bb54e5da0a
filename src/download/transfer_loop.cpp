// The transfer of RangeDownloader: the engine over one connection, the downloader's own
// request object and ranges of its chunk size, reporting through the downloader's routines.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "download/append_file.h"
#include "download/outcome.h"
#include "download/range_downloader.h"
#include "download/running_md5.h"
#include "download/target_file.h"
#include "download/transfer_engine.h"
#include "text/text.h"

namespace quorvane {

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
  if (const Outcome refused = OpenTargetFile(file, targetPath_, targetLinks_);
      refused.code != OutcomeCode::kNone) {
    outcome_ = refused;
    NotifyFinished();
    return false;
  }

  bytesDone_ = file.Length();
  fileMd5_.clear();
  busy_ = true;
  outcome_ = {};
  abortRequested_ = false;
  // Held here so that a routine that uninitialises the downloader cannot destroy the request
  // object under the running transfer.
  const std::shared_ptr<HttpRequest> request = requestObject_;

  Transfer transfer;
  transfer.makeRequest = [&request, made = false]() mutable -> std::shared_ptr<HttpRequest> {
    return std::exchange(made, true) ? nullptr : request;
  };
  transfer.clock = clock_;
  transfer.url = url_;
  transfer.referrer = referrer_;
  transfer.rangeBytes = chunkSize_;
  transfer.retry = retry_;
  transfer.progress = [this](const TransferProgress& progress) {
    bytesDone_ = progress.bytesDone;
    totalLength_ = progress.totalLength;
    ReportProgress(progress.requestMs);
    // A progress routine that uninitialised the downloader took the transfer's figures along;
    // one that aborted ends the transfer after this range.
    return initialised_ && !abortRequested_;
  };
  transfer.stopAsked = [this] { return abortRequested_; };
  transfer.retrying = [this](const RetryNotice& notice) {
    retryNotice_ = notice;
    if (retryCallback_) {
      const RetryRoutine retrying = retryCallback_;
      retrying(notice, notice.pauseMs);
    }
  };
  transfer.whilePausing = [this](std::int64_t msLeft) {
    if (retryCallback_) {
      const RetryRoutine retrying = retryCallback_;
      retrying(retryNotice_, msLeft);
    }
  };
  std::optional<RunningMd5> running;
  if (hashing_) {
    running.emplace(file);
  }
  const TransferResult result = RunTransfer(transfer, file);
  // After an Uninitialise from a routine, the outcome stays the cleared one.
  if (initialised_) {
    outcome_ = result.outcome;
  }
  if (running && outcome_.code == OutcomeCode::kComplete) {
    // A copy, so that a routine that uninitialises the downloader does not destroy itself.
    const std::function<void()> whileHashing = whileHashing_;
    fileMd5_ = running->Finish(whileHashing);
  }
  running.reset();
  CloseTargetFile(file, outcome_);
  NotifyFinished();
  ResetCounters();
  return outcome_.code == OutcomeCode::kComplete;
}

void RangeDownloader::ReportProgress(std::int64_t requestMs) {
  // Kilobytes per second from the configured chunk, not from the body received.
  const std::int32_t speed =
      requestMs <= 0 ? 0 : TruncateToInteger(chunkSize_ / 1.024 / static_cast<double>(requestMs));
  if (!progressCallback_) {
    return;
  }
  // A copy, so that a routine that uninitialises the downloader does not destroy itself.
  const ProgressRoutine progress = progressCallback_;
  progress(targetPath_, totalLength_, speed, Percentage());
}

}  // namespace quorvane
