#include "cli/download_cmd.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/exit_codes.h"
#include "cli/interrupt.h"
#include "cli/messages.h"
#include "cli/progress_display.h"
#include "cli/terminal_text.h"
#include "download/md5_check.h"
#include "download/outcome.h"
#include "download/paced_wait.h"
#include "download/range_downloader.h"
#include "download/rate_limit.h"
#include "download/running_md5.h"
#include "download/spill_file.h"
#include "download/steady_clock.h"
#include "download/stoppable_request.h"
#include "download/target_file.h"
#include "download/transfer_engine.h"
#include "http/http_adapters.h"
#include "text/code_page.h"

namespace quorvane {

namespace {

// The window's 20 KB cost a round trip each; the command line takes the largest range one
// connection may ask for, so a line's latency, and every reconnect of a bad one, costs less.
constexpr int kOneConnectionChunkKilobytes = 255;

// How long Ctrl-C waits for the range on its way before the request is abandoned.
constexpr std::int64_t kInterruptGraceMs = 2000;

// Outcomes are reports, not data, so they go to stderr; quiet leaves only the failures.
int Report(const CommonOptions& common, const Outcome& outcome, const Md5Values& md5 = {}) {
  const int exitCode = ExitCodeFor(outcome.code);
  if (exitCode != kExitSuccess || !common.quiet) {
    PrintMessage(stderr, OutcomeMessage(outcome, md5));
  }
  return exitCode;
}

// Says a retry on stderr: its cause, its pause and its count. A notice, not an error, so quiet
// leaves it out.
void TellRetry(const RetryNotice& notice, const CommonOptions& common, ProgressDisplay& display) {
  if (common.quiet) {
    return;
  }
  display.Finish();
  const std::string cause = OutcomeMessage(notice.cause);
  PrintMessage(stderr,
               notice.pauseMs == 0
                   ? FormatMessage(_("%s; retrying at once (try %d of %d)"), cause.c_str(),
                                   notice.inRow, notice.retries)
                   : FormatMessage(_("%s; retrying in %lld s (try %d of %d)"), cause.c_str(),
                                   static_cast<long long>((notice.pauseMs + 999) / 1000),
                                   notice.inRow, notice.retries));
}

RetrySettings RetriesOf(const RetryOptions& options) {
  RetrySettings retry;
  retry.retries = options.retries;
  // A stall is a reason to retry; with no retries the request's own time-out stays the limit.
  retry.stallMs = options.retries > 0 ? std::int64_t{options.stallSeconds} * 1000 : 0;
  return retry;
}

// One connection, as the window downloads: Ctrl-C lets the range on its way arrive first.
// With `hashed`, the file is hashed as it downloads, and a complete file's MD5 goes there (empty
// when only reading the file again can tell it).
TransferResult DownloadOverOneConnection(const Text& url, const Text& referrer,
                                         const LocalPath& target, int chunkKb,
                                         const RetryOptions& retry,
                                         const std::shared_ptr<RateLimit>& limit, TargetLinks links,
                                         const CommonOptions& common, ProgressDisplay& display,
                                         Text* hashed) {
  const auto clock = std::make_shared<SteadyClock>();
  // The request object is made at Initialise, after `downloader` exists.
  RangeDownloader downloader(
      [&downloader, &common, &limit, clock] {
        return std::make_shared<StoppableRequest>(
            MakeRequestObject({}, common.proxy, limit), InterruptRequested,
            [&downloader] { downloader.Abort(); }, kInterruptGraceMs, clock);
      },
      clock);
  const bool initialised = downloader.Initialise(
      // The speed of one range swings too much to show; the display keeps its own average.
      [&](const LocalPath&, std::int64_t totalLength, std::int32_t, std::int32_t) {
        // Ctrl-C stops the transfer here, after a whole range has been appended.
        if (InterruptRequested()) {
          downloader.Abort();
        }
        display.Update(downloader.bytesDone(), totalLength);
      },
      nullptr);
  if (!initialised) {
    return {MakeOutcome(OutcomeCode::kNotInitialised)};
  }
  int retries = 0;
  downloader.SetTargetFile(target, links);
  downloader.SetSource(url, referrer);
  downloader.SetChunkSize(static_cast<std::uint8_t>(chunkKb));
  downloader.SetHashing(hashed != nullptr, {});
  downloader.SetRetries(RetriesOf(retry), [&](const RetryNotice& notice, std::int64_t msLeft) {
    if (msLeft == notice.pauseMs) {
      ++retries;
      TellRetry(notice, common, display);
    }
    // Ctrl-C ends a pause at once.
    if (InterruptRequested()) {
      downloader.Abort();
    }
  });
  static_cast<void>(downloader.Start());
  if (hashed != nullptr) {
    *hashed = downloader.fileMd5();
  }
  return {downloader.outcome(), retries};
}

// Several connections: Ctrl-C stops them at once, since every byte in the file is whole.
// `hashed` as for one connection.
TransferResult DownloadInParallel(const Text& url, const Text& referrer, const LocalPath& target,
                                  std::optional<int> chunkKb, int connections,
                                  const RetryOptions& retry,
                                  const std::shared_ptr<RateLimit>& limit, TargetLinks links,
                                  const CommonOptions& common, ProgressDisplay& display,
                                  Text* hashed) {
  AppendFile file;
  if (const Outcome refused = OpenTargetFile(file, target, links);
      refused.code != OutcomeCode::kNone) {
    return {refused};
  }
  Transfer transfer;
  transfer.makeRequest = [&common, &limit] { return MakeRequestObject({}, common.proxy, limit); };
  transfer.clock = std::make_shared<SteadyClock>();
  transfer.url = url;
  transfer.referrer = referrer;
  transfer.connections = connections;
  transfer.store = SpillFile::OpenBeside(target);
  const std::int64_t planned = transfer.store ? kStoredRangeBytes : kParallelRangeBytes;
  transfer.rangeBytes = chunkKb ? (*chunkKb == 0 ? 4 : *chunkKb) * std::int64_t{1024} : planned;
  transfer.firstRangeBytes = std::min(transfer.rangeBytes, kFirstParallelRangeBytes);
  transfer.waitStepMs = static_cast<int>(kWhileWaitingPeriod.count());
  transfer.retry = RetriesOf(retry);
  transfer.rateLimit = limit ? limit->bytesPerSecond() : 0;
  transfer.threads = true;
  transfer.progress = [&display](const TransferProgress& progress) {
    display.Update(progress.bytesDone, progress.totalLength);
    return true;
  };
  transfer.stopAsked = InterruptRequested;
  transfer.retrying = [&](const RetryNotice& notice) { TellRetry(notice, common, display); };
  transfer.connectionRefused = [&display, &common] {
    if (!common.quiet) {
      display.Finish();
      PrintError(_("the server refused some connections; carrying on with the others"));
    }
  };
  std::optional<RunningMd5> running;
  if (hashed != nullptr) {
    running.emplace(file);
  }
  const TransferResult result = RunTransfer(transfer, file);
  if (running && result.outcome.code == OutcomeCode::kComplete) {
    *hashed = running->Finish({});
  }
  running.reset();
  CloseTargetFile(file, result.outcome);
  return result;
}

}  // namespace

DownloadEnd DownloadToFile(const Text& url, const Text& referrer, const std::string& fileUtf8,
                           std::optional<int> chunkKb, int connections, const RetryOptions& retry,
                           std::int64_t limitRate, TargetLinks links, const Text& expectedMd5,
                           const CommonOptions& common) {
  const LocalPath target{fileUtf8};
  CatchInterrupt();
  ProgressDisplay display(stderr, fileUtf8, !common.quiet);
  const std::shared_ptr<RateLimit> limit =
      limitRate > 0 ? std::make_shared<RateLimit>(limitRate, std::make_shared<SteadyClock>())
                    : nullptr;
  Text hashedMd5;
  Text* const hashed = IsMd5Text(expectedMd5) ? &hashedMd5 : nullptr;
  const TransferResult result =
      connections > 1 ? DownloadInParallel(url, referrer, target, chunkKb, connections, retry,
                                           limit, links, common, display, hashed)
                      : DownloadOverOneConnection(url, referrer, target,
                                                  chunkKb.value_or(kOneConnectionChunkKilobytes),
                                                  retry, limit, links, common, display, hashed);
  const Outcome& transfer = result.outcome;
  display.Finish();
  const int transferExit = Report(common, transfer);
  // The outcome says what failed; the line after it says which file and why, as the system has it.
  if (!transfer.systemReason.empty()) {
    PrintMessage(stderr, fileUtf8 + ": " + transfer.systemReason);
  }
  if (transfer.code != OutcomeCode::kComplete || !IsMd5Text(expectedMd5)) {
    return {transferExit, transfer.code, OutcomeCode::kNone, result.retries};
  }
  const Text actualMd5 = FinishedFileMd5(hashedMd5, target, links, {});
  const Outcome check = Md5Outcome(actualMd5, expectedMd5);
  return {Report(common, check, {expectedMd5, actualMd5}), transfer.code, check.code,
          result.retries};
}

int RunDownload(const DownloadOptions& options, const CommonOptions& common) {
  // The user named FILE, so it may be a link; no MD5 is known for a bare address.
  return DownloadToFile(Cp936FromUtf8(options.url), Cp936FromUtf8(options.referrer), options.file,
                        options.chunkKb, options.connections, options.retry, options.limitRate,
                        TargetLinks::kFollow, Text(), common)
      .exitCode;
}

}  // namespace quorvane
