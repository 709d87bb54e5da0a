/*
 * Wraps the blocking DownloadFile in an object that is initialised, configured, started and then
 * questioned. Initialise obtains the request object and clears earlier options; the setters take
 * effect only between it and a running transfer. Start copies the settings into a job, and
 * Observer writes the transfer's progress back into the fields that the getters and routines read.
 * Because routines run in the middle of a transfer and may call Abort or Uninitialise, the code
 * after them checks initialised_ before it stores results.
 */
#include "download/range_downloader.h"

#include <utility>

#include "download/range_sizes.h"
#include "download/request_timeout.h"
#include "text/text.h"

namespace quorvane {

// The downloader's routines and figures over the one road. Every routine is called through a
// copy, so that one that uninitialises the downloader does not destroy itself.
class RangeDownloader::Observer : public DownloadObserver {
 public:
  explicit Observer(RangeDownloader& downloader) : d_(downloader) {}

  // Bytes from an earlier transfer count as done, so the percentage covers the whole file and not
  // just this run.
  void Opened(std::int64_t length) override { d_.bytesDone_ = length; }

  bool Grew(const TransferProgress& progress) override {
    d_.bytesDone_ = progress.bytesDone;
    d_.totalLength_ = progress.totalLength;
    d_.ReportProgress(progress.requestMs);
    // A progress routine that uninitialised the downloader took the transfer's figures along;
    // one that aborted ends the transfer after this range.
    return d_.initialised_ && !d_.abortRequested_;
  }

  // The download may go to another name than the one set; later progress calls and targetPath()
  // then give the name really used.
  void SavingAs(const LocalPath& target) override { d_.targetPath_ = target; }

  bool StopAsked() override { return d_.stopAsked_ && d_.stopAsked_(); }
  bool AbortAsked() override { return d_.abortRequested_; }

  void Retrying(const RetryNotice& notice) override {
    // Kept because the later calls of Pausing bring only the time left, while the routine wants
    // the notice as well.
    d_.retryNotice_ = notice;
    Pausing(notice.pauseMs);
  }

  void Pausing(std::int64_t msLeft) override {
    if (d_.retryCallback_) {
      const RetryRoutine retrying = d_.retryCallback_;
      retrying(d_.retryNotice_, msLeft);
    }
  }

  void Hashing() override {
    if (d_.whileHashing_) {
      const std::function<void()> whileHashing = d_.whileHashing_;
      whileHashing();
    }
  }

 private:
  RangeDownloader& d_;
};

RangeDownloader::RangeDownloader(std::function<std::shared_ptr<HttpRequest>()> makeRequest,
                                 std::shared_ptr<Clock> clock)
    : makeRequest_(std::move(makeRequest)), clock_(std::move(clock)) {}

RangeDownloader::~RangeDownloader() {
  Uninitialise();
}

void RangeDownloader::Uninitialise() {
  // Has to come first: Abort does nothing once busy_ is false, and it needs the request object
  // that the next line lets go.
  Abort();
  requestObject_.reset();
  initialised_ = false;
  busy_ = false;
  abortRequested_ = false;
  timeoutMs_ = 0;
  bytesDone_ = 0;
  totalLength_ = 0;
  chunkSize_ = 0;
  progressCallback_ = nullptr;
  finishedCallback_ = nullptr;
  retry_ = {};
  retryCallback_ = nullptr;
  whileHashing_ = nullptr;
  expectedMd5_.clear();
  expectedSize_ = -1;
  renewAddress_ = nullptr;
  md5Check_ = {};
  stopAsked_ = nullptr;
  stopGraceMs_ = 0;
  targetPath_ = {};
  targetLinks_ = TargetLinks::kRefuse;
  outcome_ = {};
  referrer_.clear();
  url_.clear();
}

bool RangeDownloader::Initialise(ProgressRoutine progress, FinishedRoutine finished) {
  if (initialised_ || busy_) {
    return false;
  }
  // Asked for before any flag is set, so that a failure leaves the downloader uninitialised and
  // Initialise can be tried again.
  requestObject_ = makeRequest_ ? makeRequest_() : nullptr;
  if (!requestObject_) {
    return false;
  }
  initialised_ = true;
  busy_ = false;
  progressCallback_ = std::move(progress);
  finishedCallback_ = std::move(finished);
  totalLength_ = 0;
  abortRequested_ = false;
  chunkSize_ = kInitialChunkBytes;
  timeoutMs_ = static_cast<std::int32_t>(RequestTimeoutMs(chunkSize_, 0, 1));
  retry_ = {};
  retryCallback_ = nullptr;
  whileHashing_ = nullptr;
  expectedMd5_.clear();
  expectedSize_ = -1;
  renewAddress_ = nullptr;
  stopAsked_ = nullptr;
  stopGraceMs_ = 0;
  return true;
}

// Ignored before Initialise, which would clear it anyway, and during a transfer, whose job already
// holds its own copy. The settings outlast a Start, so a second one uses them again.
void RangeDownloader::SetRetries(const RetrySettings& retry, RetryRoutine retrying) {
  if (!initialised_ || busy_) {
    return;
  }
  retry_ = retry;
  retryCallback_ = std::move(retrying);
}

void RangeDownloader::SetExpectedMd5(const Text& md5, std::function<void()> whileHashing) {
  if (!initialised_ || busy_) {
    return;
  }
  expectedMd5_ = md5;
  whileHashing_ = std::move(whileHashing);
}

void RangeDownloader::SetExpectedSize(std::int64_t size) {
  if (!initialised_ || busy_) {
    return;
  }
  expectedSize_ = size;
}

void RangeDownloader::SetAddressRenewal(std::function<AddressRenewal()> renewAddress) {
  if (!initialised_ || busy_) {
    return;
  }
  renewAddress_ = std::move(renewAddress);
}

void RangeDownloader::SetStopRequest(std::function<bool()> stopAsked, std::int64_t graceMs) {
  if (!initialised_ || busy_) {
    return;
  }
  stopAsked_ = std::move(stopAsked);
  stopGraceMs_ = graceMs;
}

void RangeDownloader::SetChunkSize(std::uint8_t kilobytes) {
  if (!initialised_ || busy_) {
    return;
  }
  chunkSize_ = static_cast<std::int32_t>(ChunkBytes(kilobytes));
  // The time-out follows the range size, so the two are always set together, here and in
  // Initialise.
  timeoutMs_ = static_cast<std::int32_t>(RequestTimeoutMs(chunkSize_, 0, 1));
}

void RangeDownloader::SetSource(const Text& url, const Text& referrer) {
  if (!initialised_ || busy_) {
    return;
  }
  url_ = url;
  referrer_ = referrer;
}

// Unlike the other setters it reports a refusal; on false the earlier target stays in force.
bool RangeDownloader::SetTargetFile(const LocalPath& path, TargetLinks links,
                                    ForeignFile foreignFile) {
  if (!initialised_ || busy_) {
    return false;
  }
  targetPath_ = path;
  targetLinks_ = links;
  foreignFile_ = foreignFile;
  return true;
}

// Blocks until the transfer is over, with the routines called from inside it. The outcome is
// stored before the finished routine runs, so that routine can already read outcome() and
// md5Check().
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
  md5Check_ = {};
  // From here on the setters refuse changes and a nested Start is turned away, until ResetCounters
  // clears the flag.
  busy_ = true;
  outcome_ = {};
  abortRequested_ = false;
  // Held here so that a routine that uninitialises the downloader cannot destroy the request
  // object under the running transfer.
  const std::shared_ptr<HttpRequest> request = requestObject_;
  DownloadJob job;
  job.url = url_;
  job.referrer = referrer_;
  job.target = targetPath_;
  job.links = targetLinks_;
  job.foreignFile = foreignFile_;
  // Hands out the one request object on the first call and nullptr on each later one, which holds
  // the transfer to a single connection. Capturing by reference is enough, since the local
  // outlives the DownloadFile call.
  job.makeRequest = [&request, made = false]() mutable -> std::shared_ptr<HttpRequest> {
    return std::exchange(made, true) ? nullptr : request;
  };
  job.clock = clock_;
  job.rangeBytes = chunkSize_;
  job.retry = retry_;
  job.stopGraceMs = stopGraceMs_;
  job.expectedMd5 = expectedMd5_;
  job.expectedSize = expectedSize_;
  job.renewAddress = renewAddress_;
  Observer observer(*this);
  const DownloadResult result = DownloadFile(job, observer);
  // After an Uninitialise from a routine, the outcome and the check stay the cleared ones.
  if (initialised_) {
    outcome_ = result.outcome;
    md5Check_ = result.md5Check;
    // The address may have been renewed on the way; keeping the new one lets the finished routine
    // and a later Start use it.
    url_ = result.url;
  }
  // Comes before ResetCounters, because the percentage handed to the routine is worked out from
  // counters that are zeroed there. The downloader is therefore still busy inside the routine, and
  // a Start from there ends with kBusy.
  NotifyFinished();
  ResetCounters();
  return outcome_.code == OutcomeCode::kComplete;
}

// A chunk of 4096 bytes fetched in 100 ms gives 4096 / 1.024 / 100 = 40. A request that took no
// measurable time reports 0, which also avoids dividing by zero.
void RangeDownloader::ReportProgress(std::int64_t requestMs) {
  // Kilobytes per second from the configured chunk, not from the body received.
  const std::int32_t speed =
      requestMs <= 0 ? 0 : TruncateToInteger(chunkSize_ / 1.024 / static_cast<double>(requestMs));
  if (!progressCallback_) {
    return;
  }
  const ProgressRoutine progress = progressCallback_;
  progress(targetPath_, totalLength_, speed, Percentage());
}

// Leaves the outcome, the address and the MD5 verdict alone, so that they can still be read after
// Start returns.
void RangeDownloader::ResetCounters() {
  busy_ = false;
  abortRequested_ = false;
  bytesDone_ = 0;
  totalLength_ = 0;
}

void RangeDownloader::NotifyFinished() {
  if (!finishedCallback_) {
    return;
  }
  // The status is the request object's current one, or 0 when there is no object, as after an
  // Uninitialise during the transfer.
  const std::int32_t status = requestObject_ ? requestObject_->Status() : 0;
  // A copy, so that a routine that uninitialises the downloader does not destroy itself.
  const FinishedRoutine finished = finishedCallback_;
  finished(url_, status, outcome_.text, Percentage());
}

// Without a running transfer this does nothing, so no stale request is left for the next Start.
// Otherwise the flag stops the transfer between ranges, and aborting the request cuts short the
// one under way.
void RangeDownloader::Abort() {
  if (!busy_) {
    return;
  }
  abortRequested_ = true;
  if (requestObject_) {
    requestObject_->Abort();
  }
}

// The total is 0 until a range has been reported, and the share is then 0 too. 1024 of 4096 bytes
// give 25; the product is formed in double, so a huge file cannot overflow it.
std::int32_t RangeDownloader::Percentage() const {
  if (totalLength_ == 0) {
    return 0;
  }
  return TruncateToInteger(static_cast<double>(bytesDone_) * 100.0 /
                           static_cast<double>(totalLength_));
}

}  // namespace quorvane
