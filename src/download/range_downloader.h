#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "download/append_file.h"
#include "download/clock.h"
#include "download/download_file.h"
#include "download/http_request.h"
#include "download/outcome.h"
#include "download/retry_policy.h"
#include "download/transfer_engine.h"
#include "text/local_path.h"
#include "text/text.h"

namespace quorvane {

// Called after each range with the local path, the remote file's size, the speed of the last
// request and the share of the file present.
using ProgressRoutine = std::function<void(const LocalPath& targetPath, std::int64_t totalLength,
                                           std::int32_t speedKbPerS, std::int32_t percentage)>;
// Called once when a Start ends, with the outcome's text; its code is outcome().
using FinishedRoutine = std::function<void(const Text& url, std::int32_t status,
                                           const Text& statusMessage, std::int32_t percentage)>;
// Called when a pause before a retry begins (`msLeft` is then the notice's whole pause) and
// about every 50 ms of it, with the time left: a window shows it and stays painted, and may
// Abort, which ends the pause at once.
using RetryRoutine = std::function<void(const RetryNotice& notice, std::int64_t msLeft)>;

// Fetches one remote file into a local file in fixed-size byte ranges, each appended to the
// file, so that a transfer that stopped part-way continues from the file's length next time:
// DownloadFile over one connection, told through routines. Used from one thread; its routines
// may call back into it while a transfer runs.
class RangeDownloader {
 public:
  // `makeRequest` gives the request object at Initialise, or nullptr when none can be made.
  RangeDownloader(std::function<std::shared_ptr<HttpRequest>()> makeRequest,
                  std::shared_ptr<Clock> clock);
  ~RangeDownloader();
  // The copy shares the request object with the original.
  RangeDownloader(const RangeDownloader& other) = default;
  RangeDownloader& operator=(const RangeDownloader&) = delete;

  // Back to the state of a fresh object; a running transfer is aborted first.
  void Uninitialise();
  // False, changing nothing, when already initialised: the routines stay those of the first
  // call until Uninitialise.
  bool Initialise(ProgressRoutine progress, FinishedRoutine finished);
  // 0 means 4. A larger range gets a longer time-out: a request is given up when it averages
  // under 100 bytes a second.
  void SetChunkSize(std::uint8_t kilobytes);
  void SetSource(const Text& url, const Text& referrer);
  // A name that came from a server keeps the default: never opened through a symbolic link.
  // With kNextFreeName, a file already there that is not the start of the remote file is left
  // alone and the download goes to a free name beside it, which targetPath() then holds.
  bool SetTargetFile(const LocalPath& path, TargetLinks links = TargetLinks::kRefuse,
                     ForeignFile foreignFile = ForeignFile::kRefuse);
  // Failures that may pass are retried as `retry` says, telling `retrying` about each pause.
  // Initialise turns retries off: the first failure ends the transfer.
  void SetRetries(const RetrySettings& retry, RetryRoutine retrying);
  // Once `stopAsked` holds, no further range is asked for and the range on its way has
  // `graceMs` to arrive, as any download stops for its user; Abort ends at once. Initialise
  // forgets it.
  void SetStopRequest(std::function<bool()> stopAsked, std::int64_t graceMs);
  // A complete file is compared with `md5` when that is 32 hexadecimal digits, before the
  // finished routine is called; the file is hashed while it downloads, the part already there
  // included, and `whileHashing` is called about every 50 ms of waiting for the hash to catch up
  // with the last byte. Initialise forgets it.
  void SetExpectedMd5(const Text& md5, std::function<void()> whileHashing);
  // The remote file's size where known beforehand (-1: unknown), so that a file system without
  // room for it is refused before any request. Initialise forgets it.
  void SetExpectedSize(std::int64_t size);
  // Where the address came from a share: asked for the share's address anew when the address
  // stops leading to the file, which url() then holds. Initialise forgets it.
  void SetAddressRenewal(std::function<AddressRenewal()> renewAddress);
  // Runs the whole transfer; true only when it ended with the file complete.
  [[nodiscard]] bool Start();
  void ResetCounters();
  void NotifyFinished();
  // Stops a running transfer at its next check; the file keeps what was appended.
  void Abort();

  [[nodiscard]] const std::shared_ptr<HttpRequest>& requestObject() const { return requestObject_; }
  [[nodiscard]] bool initialised() const { return initialised_; }
  [[nodiscard]] const Text& url() const { return url_; }
  [[nodiscard]] const Text& referrer() const { return referrer_; }
  [[nodiscard]] std::int32_t timeoutMs() const { return timeoutMs_; }
  // The last Start's outcome; its text is the status message.
  [[nodiscard]] const Outcome& outcome() const { return outcome_; }
  [[nodiscard]] const Text& statusMessage() const { return outcome_.text; }
  [[nodiscard]] const LocalPath& targetPath() const { return targetPath_; }
  [[nodiscard]] TargetLinks targetLinks() const { return targetLinks_; }
  [[nodiscard]] bool busy() const { return busy_; }
  [[nodiscard]] std::int64_t bytesDone() const { return bytesDone_; }
  [[nodiscard]] std::int64_t totalLength() const { return totalLength_; }
  [[nodiscard]] bool abortRequested() const { return abortRequested_; }
  [[nodiscard]] std::int32_t chunkSize() const { return chunkSize_; }
  [[nodiscard]] const RetrySettings& retry() const { return retry_; }
  // With an MD5 to expect set, the last Start's verdict on a complete file: kMd5Match,
  // kMd5Mismatch or kMd5Unreadable; kNone otherwise.
  [[nodiscard]] const Outcome& md5Check() const { return md5Check_; }

 private:
  class Observer;

  [[nodiscard]] std::int32_t Percentage() const;
  // `requestMs`: how long the request that brought the range took.
  void ReportProgress(std::int64_t requestMs);

  std::function<std::shared_ptr<HttpRequest>()> makeRequest_;
  std::shared_ptr<Clock> clock_;

  std::shared_ptr<HttpRequest> requestObject_;
  bool initialised_ = false;
  Text url_;
  Text referrer_;
  std::int32_t timeoutMs_ = 0;
  Outcome outcome_;
  LocalPath targetPath_;
  TargetLinks targetLinks_ = TargetLinks::kRefuse;
  ForeignFile foreignFile_ = ForeignFile::kRefuse;
  bool busy_ = false;
  std::int64_t bytesDone_ = 0;
  ProgressRoutine progressCallback_;
  FinishedRoutine finishedCallback_;
  std::int64_t totalLength_ = 0;
  bool abortRequested_ = false;
  std::int32_t chunkSize_ = 0;
  RetrySettings retry_;
  RetryRoutine retryCallback_;
  RetryNotice retryNotice_;  // of the pause under way
  std::function<void()> whileHashing_;
  Text expectedMd5_;
  std::int64_t expectedSize_ = -1;
  std::function<AddressRenewal()> renewAddress_;
  Outcome md5Check_;
  std::function<bool()> stopAsked_;
  std::int64_t stopGraceMs_ = 0;
};

}  // namespace quorvane
