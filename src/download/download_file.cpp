#include "download/download_file.h"

#include <algorithm>
#include <optional>

#include "download/free_space_check.h"
#include "download/md5_check.h"
#include "download/origin_mark.h"
#include "download/paced_wait.h"
#include "download/range_sizes.h"
#include "download/running_md5.h"
#include "download/spill_file.h"
#include "download/target_file.h"

namespace quorvane {

namespace {

constexpr int kOneConnectionStepMs = 1000;

Transfer TransferFor(const DownloadJob& job, DownloadObserver& observer) {
  Transfer transfer;
  transfer.makeRequest = job.makeRequest;
  transfer.clock = job.clock;
  transfer.url = job.url;
  transfer.referrer = job.referrer;
  transfer.connections = job.connections;
  transfer.rangeBytes = job.rangeBytes;
  if (job.connections > 1) {
    // Ranges that arrive ahead of the file's end wait on disk beside it, not in memory.
    transfer.store = SpillFile::OpenBeside(job.target);
    if (transfer.rangeBytes <= 0) {
      transfer.rangeBytes = transfer.store ? kStoredRangeBytes : kParallelRangeBytes;
    }
    transfer.firstRangeBytes = std::min(transfer.rangeBytes, kFirstParallelRangeBytes);
  }
  // Several connections wait on threads while the calling thread looks up every 50 ms; one
  // waits on the calling thread, where its request object keeps a window painted and returns
  // as soon as the reply is in, so a step of a second only sets how often the stop is looked at.
  transfer.waitStepMs =
      job.connections > 1 ? static_cast<int>(kWhileWaitingPeriod.count()) : kOneConnectionStepMs;
  transfer.retry = job.retry;
  transfer.rateLimit = job.rateLimit;
  transfer.windDownGraceMs = job.stopGraceMs;
  // The connections wait on threads of their own while the calling thread reports.
  transfer.threads = true;
  transfer.progress = [&observer](const TransferProgress& progress) {
    return observer.Grew(progress);
  };
  transfer.stopAsked = [&observer] { return observer.AbortAsked(); };
  transfer.windDownAsked = [&observer] { return observer.StopAsked(); };
  transfer.retrying = [&observer](const RetryNotice& notice) { observer.Retrying(notice); };
  transfer.whilePausing = [&observer](std::int64_t msLeft) { observer.Pausing(msLeft); };
  transfer.connectionRefused = [&observer] { observer.ConnectionRefused(); };
  return transfer;
}

}  // namespace

DownloadResult DownloadFile(const DownloadJob& job, DownloadObserver& observer) {
  AppendFile file;
  if (Outcome refused = OpenTargetFile(file, job.target, job.links);
      refused.code != OutcomeCode::kNone) {
    DownloadResult result;
    result.outcome = refused;
    return result;
  }
  if (Outcome full = CheckFreeSpace(job, file.Length()); full.code != OutcomeCode::kNone) {
    CloseTargetFile(file, full);
    return {full, {}, {}, 0};
  }
  observer.Opened(file.Length());
  const bool verify = IsMd5Text(job.expectedMd5);
  std::optional<RunningMd5> running;
  if (verify) {
    running.emplace(file);
  }
  const TransferResult transfer = RunTransfer(TransferFor(job, observer), file);
  DownloadResult result{transfer.outcome, {}, {}, transfer.retries};
  const bool complete = result.outcome.code == OutcomeCode::kComplete;
  const auto hashing = [&observer] { observer.Hashing(); };
  Text hashed;
  if (running && complete) {
    hashed = running->Finish(hashing);
  }
  running.reset();
  CloseTargetFile(file, result.outcome);
  if (complete) {
    MarkOrigin(job.target, job.links, OriginUrlsOf(job.url, job.referrer, job.pageUrl));
  }
  if (complete && verify) {
    result.md5 = FinishedFileMd5(hashed, job.target, job.links, hashing);
    result.md5Check = Md5Outcome(result.md5, job.expectedMd5);
  }
  return result;
}

}  // namespace quorvane
