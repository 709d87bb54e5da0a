/*
 * Downloads the resolved file over several connections for a window and ends by telling that
 * window the result. The command opens the chosen target, fills a Transfer with routines that
 * point at local objects, and lets RunTransfer block until the transfer is over. Meanwhile growth,
 * retry notices and the repeated stop question all reach one ProgressText, which decides what the
 * page shows. The optional MD5 is computed alongside, finished before the file is closed, and
 * judged afterwards.
 */
#include "download/parallel_download_command.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "download/append_file.h"
#include "download/download_command.h"
#include "download/md5_check.h"
#include "download/outcome.h"
#include "download/recent_speed.h"
#include "download/retry_policy.h"
#include "download/running_md5.h"
#include "download/spill_file.h"
#include "download/target_file.h"
#include "download/transfer_engine.h"
#include "text/local_path.h"
#include "text/text.h"
#include "ui/keep_painted_period.h"

namespace quorvane {

namespace {

// Ranges of megabytes arrive seconds apart on a slow link; the text follows the transfer in
// between.
constexpr std::int64_t kRefreshMs = 200;

// The download page's progress text and bar during a transfer over several connections, in the
// formats of one connection's.
class ProgressText {
 public:
  // The length already on disk goes in as the first speed sample, so that the speed is measured
  // from there and not from zero.
  ProgressText(WindowOperations& window, LocalPath path, Clock& clock, std::int64_t startLength)
      : window_(window), path_(std::move(path)), clock_(clock), bytes_(startLength) {
    speed_.Add(clock_.NowMs(), startLength);
  }

  // New bytes end a pause still on display, even one whose time is not yet up.
  void Grew(const TransferProgress& progress) {
    bytes_ = progress.bytesDone;
    total_ = progress.totalLength;
    speed_.Add(clock_.NowMs(), bytes_);
    pause_.reset();
    started_ = true;
    Show();
  }

  void Retrying(const RetryNotice& notice) {
    pause_ = notice;
    // Kept as a point in time, so that each refresh can work out what is left: a pause of 2000 ms
    // noticed at 10000 ends at 12000, and a refresh at 10600 shows 1400.
    pauseEnd_ = clock_.NowMs() + notice.pauseMs;
    started_ = true;
    Show();
  }

  // Before the first range or pause, the page keeps what it showed.
  void Refresh() {
    // Show stamps shownAt_ whoever calls it, so a range that has just arrived also puts off the
    // next timed refresh.
    if (started_ && clock_.NowMs() - shownAt_ >= kRefreshMs) {
      Show();
    }
  }

 private:
  void Show() {
    const std::int64_t now = clock_.NowMs();
    shownAt_ = now;
    if (pause_ && now < pauseEnd_) {
      ShowRetry(window_, path_, *pause_, pauseEnd_ - now);
      return;
    }
    pause_.reset();
    // The total is 0 until the first range is reported, hence the guard against dividing by it.
    // With 50 of 200 bytes the bar gets 25.
    const std::int32_t percentage =
        total_ == 0
            ? 0
            : TruncateToInteger(static_cast<double>(bytes_) * 100.0 / static_cast<double>(total_));
    ShowProgress(window_, path_, total_, speed_.PerSecond(now), percentage);
  }

  WindowOperations& window_;
  LocalPath path_;
  Clock& clock_;
  std::int64_t bytes_;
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
  // Without a routine the answer is false, so nothing asks the transfer to stop.
  const auto whileWaiting = [&how] { return how.whileWaiting && how.whileWaiting(); };
  const LocalPath target = ChosenTargetFile(window);
  AppendFile file;
  Outcome outcome = OpenTargetFile(file, target, TargetLinks::kRefuse);
  Text hashed;
  if (outcome.code == OutcomeCode::kNone) {
    std::optional<RunningMd5> running;
    if (IsMd5Text(resolved.fileMd5)) {
      running.emplace(file);
    }
    ProgressText display(window, target, *how.clock, file.Length());
    Transfer transfer;
    transfer.makeRequest = how.makeRequest;
    transfer.clock = how.clock;
    transfer.url = resolved.downloadAddress;
    transfer.connections = how.connections;
    transfer.store = SpillFile::OpenBeside(target);
    // Without a store beside the target, early ranges have to wait in memory, so the size meant
    // for that is used.
    transfer.rangeBytes = transfer.store ? kStoredRangeBytes : kParallelRangeBytes;
    transfer.firstRangeBytes = kFirstParallelRangeBytes;
    transfer.waitStepMs = static_cast<int>(kWhileWaitingPeriod.count());
    transfer.retry = DefaultRetries();
    // The connections wait on threads of their own while this thread keeps the window painted.
    transfer.threads = true;
    transfer.progress = [&display](const TransferProgress& progress) {
      display.Grew(progress);
      // Growth never ends the transfer from here; a stop comes only through stopAsked.
      return true;
    };
    transfer.stopAsked = [&display, &whileWaiting] {
      const bool stop = whileWaiting();
      display.Refresh();
      return stop;
    };
    transfer.retrying = [&display](const RetryNotice& notice) { display.Retrying(notice); };
    outcome = RunTransfer(transfer, file).outcome;
    // Only a complete file is hashed to its end. The stop answer is dropped here, since there is
    // no transfer left to stop.
    if (running && outcome.code == OutcomeCode::kComplete) {
      hashed = running->Finish([&whileWaiting] { static_cast<void>(whileWaiting()); });
    }
    // The running hash was built on the open file, so it has to go before the file is closed.
    running.reset();
    CloseTargetFile(file, outcome);
  }
  Text message = outcome.text;
  if (outcome.code == OutcomeCode::kComplete && IsMd5Text(resolved.fileMd5)) {
    const Outcome check = CheckFileMd5(hashed, target, resolved.fileMd5, TargetLinks::kRefuse,
                                       [&whileWaiting] { static_cast<void>(whileWaiting()); });
    message = Concat(message, "\r\n", check.text);
  }
  // Also reached when the target could not be opened or the transfer failed; the message is then
  // the outcome's text alone.
  OnFinished(window, resolved.downloadAddress, 0, message, 0);
}

}  // namespace quorvane
