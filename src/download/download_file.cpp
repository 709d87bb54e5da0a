#include "download/download_file.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "download/free_space_check.h"
#include "download/md5_check.h"
#include "download/origin_mark.h"
#include "download/paced_wait.h"
#include "download/prefix_proof.h"
#include "download/range_sizes.h"
#include "download/running_md5.h"
#include "download/spill_file.h"
#include "download/target_file.h"
#include "download/whole_file_fetch.h"
#include "text/numbered_name.h"

namespace quorvane {

namespace {

constexpr int kOneConnectionStepMs = 1000;
// Free names tried after the target's own before the download gives up.
constexpr int kMostNumberedNames = 99;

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
  transfer.renewAddress = job.renewAddress;
  return transfer;
}

// Opens the file the download continues: the target, when it is missing, empty or a proven start
// of the remote file; otherwise, as the job says, the next free name or none. kNone when `file`
// is open; the proof's request, once made, is left in `request` for the transfer, and the address
// it renewed in `transfer`.
Outcome OpenOwnFile(const DownloadJob& job, Transfer& transfer, DownloadObserver& observer,
                    AppendFile& file, std::shared_ptr<HttpRequest>& request,
                    DownloadResult& result) {
  for (int number = 1;; ++number) {
    if (Outcome refused = OpenTargetFile(file, result.target, job.links);
        refused.code != OutcomeCode::kNone) {
      return refused;
    }
    if (Outcome full = CheckFreeSpace(job, file.Length()); full.code != OutcomeCode::kNone) {
      CloseTargetFile(file, full);
      return full;
    }
    if (file.Length() == 0) return {};
    if (!request) request = job.makeRequest();
    if (!request) return MakeOutcome(OutcomeCode::kNotInitialised);
    const PrefixProof proof = ProveFilePrefix(transfer, *request, file);
    result.retries += proof.retries;
    result.renewals += proof.renewals;
    transfer.url = proof.url;
    if (proof.outcome.code == OutcomeCode::kNone) return {};
    file.Close();
    if (proof.outcome.code != OutcomeCode::kNotAPrefix) return proof.outcome;
    if (job.foreignFile == ForeignFile::kRefuse || number > kMostNumberedNames) {
      return LocalFileOutcome(OutcomeCode::kNotAPrefix, result.target);
    }
    result.target = LocalPath{NumberedName(job.target.utf8, number)};
    observer.SavingAs(result.target);
  }
}

}  // namespace

DownloadResult DownloadFile(const DownloadJob& job, DownloadObserver& observer) {
  DownloadResult result;
  result.target = job.target;
  result.url = job.url;
  Transfer transfer = TransferFor(job, observer);
  // The request that proved the file's start carries on as the transfer's first connection,
  // which fetches the whole file where the server sends no ranges.
  std::shared_ptr<HttpRequest> proving;
  std::shared_ptr<HttpRequest> first;
  transfer.makeRequest = [&proving, &first, &job] {
    std::shared_ptr<HttpRequest> made =
        proving ? std::exchange(proving, nullptr) : job.makeRequest();
    if (!first) first = made;
    return made;
  };
  AppendFile file;
  if (Outcome refused = OpenOwnFile(job, transfer, observer, file, proving, result);
      refused.code != OutcomeCode::kNone) {
    result.outcome = refused;
    result.url = transfer.url;
    return result;
  }
  observer.Opened(file.Length());
  const bool verify = IsMd5Text(job.expectedMd5);
  std::optional<RunningMd5> running;
  if (verify) {
    running.emplace(file);
  }
  TransferResult transferred = RunTransfer(transfer, file);
  if (!transferred.url.empty()) transfer.url = transferred.url;
  // A file of ours that is still empty loses nothing to a reply that cannot be continued.
  if (transferred.outcome.code == OutcomeCode::kNoRanges && file.Length() == 0 &&
      file.LengthNow() == 0 && first) {
    observer.WholeFileOnly();
    transferred.outcome = FetchWholeFile(transfer, *first, file).outcome;
  }
  result.outcome = transferred.outcome;
  result.retries += transferred.retries;
  result.renewals += transferred.renewals;
  result.url = transfer.url;
  const bool complete = result.outcome.code == OutcomeCode::kComplete;
  const auto hashing = [&observer] { observer.Hashing(); };
  Text hashed;
  if (running && complete) {
    hashed = running->Finish(hashing);
  }
  running.reset();
  CloseTargetFile(file, result.outcome);
  if (complete) {
    MarkOrigin(result.target, job.links, OriginUrlsOf(result.url, job.referrer, job.pageUrl));
  }
  if (complete && verify) {
    result.md5 = FinishedFileMd5(hashed, result.target, job.links, hashing);
    result.md5Check = Md5Outcome(result.md5, job.expectedMd5);
  }
  return result;
}

}  // namespace quorvane
