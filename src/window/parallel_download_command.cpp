/*
 * Runs the download button over several connections. It fills a job from the resolved file and the
 * window's boxes, then hands it to DownloadFile together with an observer that turns the
 * transfer's events into page text. The events update byte counts, speed and the current pause,
 * from which one routine draws either the retry text or the progress text. The observer's stop and
 * hashing calls also pass control to `whileWaiting`.
 */
#include "window/parallel_download_command.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "download/download_file.h"
#include "download/outcome.h"
#include "download/recent_speed.h"
#include "download/retry_policy.h"
#include "download/space_need.h"
#include "download/transfer_engine.h"
#include "text/local_path.h"
#include "text/text.h"
#include "window/download_command.h"

namespace quorvane {

namespace {

// Ranges of megabytes arrive seconds apart on a slow link; the text follows the transfer in
// between.
constexpr std::int64_t kRefreshMs = 200;

// The download page's progress text and bar during a transfer over several connections, in the
// formats of one connection's.
class ProgressText : public DownloadObserver {
 public:
  ProgressText(WindowOperations& window, LocalPath path, Clock& clock,
               const std::function<bool()>& whileWaiting)
      : window_(window), path_(std::move(path)), clock_(clock), whileWaiting_(whileWaiting) {}

  // Makes the starting length the first speed sample, so that later growth is measured from it and
  // not from zero.
  void Opened(std::int64_t length) override {
    bytes_ = length;
    speed_.Add(clock_.NowMs(), length);
  }

  // Later texts and an address renewal then name the file really written.
  void SavingAs(const LocalPath& target) override { path_ = target; }

  bool Grew(const TransferProgress& progress) override {
    bytes_ = progress.bytesDone;
    total_ = progress.totalLength;
    speed_.Add(clock_.NowMs(), bytes_);
    // Arriving data ends a pause at once, even before its time is up.
    pause_.reset();
    started_ = true;
    Show();
    return true;
  }

  void Retrying(const RetryNotice& notice) override {
    pause_ = notice;
    // Keeps the end of the pause rather than its length, so each redraw can work out the time
    // left.
    pauseEnd_ = clock_.NowMs() + notice.pauseMs;
    started_ = true;
    Show();
  }

  bool StopAsked() override {
    const bool stop = WhileWaiting();
    // Before the first range or pause, the page keeps what it showed.
    if (started_ && clock_.NowMs() - shownAt_ >= kRefreshMs) {
      Show();
    }
    return stop;
  }

  void Hashing() override { static_cast<void>(WhileWaiting()); }

  [[nodiscard]] const LocalPath& path() const { return path_; }

 private:
  // Without a routine the answer is false, which lets the transfer carry on.
  bool WhileWaiting() { return whileWaiting_ && whileWaiting_(); }

  void Show() {
    const std::int64_t now = clock_.NowMs();
    shownAt_ = now;
    // With a pause of 3000 ms begun at 10000, a redraw at 12500 passes on 500 ms, shown as 1
    // second. From 13000 on, the progress text returns even if no data has come.
    if (pause_ && now < pauseEnd_) {
      ShowRetry(window_, path_, *pause_, pauseEnd_ - now);
      return;
    }
    pause_.reset();
    // The total is still 0 when a retry comes before the first range; the bar then shows 0 instead
    // of dividing by zero.
    const std::int32_t percentage =
        total_ == 0
            ? 0
            : TruncateToInteger(static_cast<double>(bytes_) * 100.0 / static_cast<double>(total_));
    ShowProgress(window_, path_, total_, speed_.PerSecond(now), percentage);
  }

  WindowOperations& window_;
  LocalPath path_;
  Clock& clock_;
  // Refers to the caller's function, which must outlive this object.
  const std::function<bool()>& whileWaiting_;
  std::int64_t bytes_ = 0;
  std::int64_t total_ = 0;
  // In kilobytes of 1024 bytes, as the single connection's text tells its speed.
  RecentSpeed speed_{1024};
  std::optional<RetryNotice> pause_;
  std::int64_t pauseEnd_ = 0;
  std::int64_t shownAt_ = 0;
  bool started_ = false;
};

}  // namespace

void ParallelDownloadCommand(WindowOperations& window, const ResolvedFile& resolved,
                             const ParallelDownload& how) {
  if (!DownloadAddressReady(window, resolved)) {
    return;
  }
  DownloadJob job;
  job.url = resolved.downloadAddress;
  job.target = ChosenTargetFile(window);
  job.makeRequest = how.makeRequest;
  job.clock = how.clock;
  job.connections = how.connections;
  job.retry = DefaultRetries();
  job.stopGraceMs = kStopGraceMs;
  job.expectedMd5 = resolved.fileMd5;
  job.foreignFile = ForeignFile::kNextFreeName;
  job.expectedSize = StatedSize(resolved.fileSize);
  // The display keeps its own copy of the path, so `job.target` stays the chosen file for the
  // comparison after the transfer.
  ProgressText display(window, job.target, *how.clock, how.whileWaiting);
  if (how.renewAddress) {
    job.renewAddress = [&how, &display] { return how.renewAddress(display.path()); };
  }
  const DownloadResult result = DownloadFile(job, display);
  // The two zeros fill parameters that OnFinished ignores.
  OnFinished(window, resolved.downloadAddress, 0,
             FinishedMessage(result.outcome.text, result.md5Check, job.target, result.target), 0);
  ShowUsedName(window, job.target, result.target);
}

}  // namespace quorvane
