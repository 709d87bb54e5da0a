#include "cli/download_subcommand.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/exit_codes.h"
#include "cli/interrupt.h"
#include "cli/messages.h"
#include "cli/progress_display.h"
#include "cli/terminal_text.h"
#include "download/download_file.h"
#include "download/outcome.h"
#include "download/range_sizes.h"
#include "download/rate_limit.h"
#include "download/steady_clock.h"
#include "http/http_adapters.h"
#include "text/code_page.h"
#include "text/local_path.h"

namespace quorvane {

namespace {

// How long Ctrl-C waits for the ranges on their way before they are abandoned.
constexpr std::int64_t kInterruptGraceMs = 2000;

// Outcomes are reports, not data, so they go to stderr; quiet leaves only the failures.
int Report(const CommonOptions& common, const Outcome& outcome, const Md5Values& md5 = {},
           const std::string& fileUtf8 = {}) {
  const int exitCode = ExitCodeFor(outcome.code);
  if (exitCode != kExitSuccess || !common.quiet) {
    PrintMessage(stderr, OutcomeMessage(outcome, md5, fileUtf8));
  }
  return exitCode;
}

RetrySettings RetriesOf(const RetryOptions& options) {
  RetrySettings retry;
  retry.retries = options.retries;
  // A stall is a reason to retry; with no retries the request's own time-out stays the limit.
  retry.stallMs = options.retries > 0 ? std::int64_t{options.stallSeconds} * 1000 : 0;
  return retry;
}

// The progress line, the notices on stderr and Ctrl-C.
class TerminalObserver : public DownloadObserver {
 public:
  TerminalObserver(const CommonOptions& common, ProgressDisplay& display)
      : common_(common), display_(display) {}

  bool Grew(const TransferProgress& progress) override {
    display_.Update(progress.bytesDone, progress.totalLength);
    return true;
  }

  bool StopAsked() override { return InterruptRequested(); }

  // Says a retry: its cause, its pause and its count. A notice, not an error, so quiet leaves
  // it out.
  void Retrying(const RetryNotice& notice) override {
    if (common_.quiet) {
      return;
    }
    display_.Finish();
    const std::string cause = OutcomeMessage(notice.cause);
    PrintMessage(stderr,
                 notice.pauseMs == 0
                     ? FormatMessage(_("%s; retrying at once (try %d of %d)"), cause.c_str(),
                                     notice.inRow, notice.retries)
                     : FormatMessage(_("%s; retrying in %lld s (try %d of %d)"), cause.c_str(),
                                     static_cast<long long>((notice.pauseMs + 999) / 1000),
                                     notice.inRow, notice.retries));
  }

  void ConnectionRefused() override {
    if (!common_.quiet) {
      display_.Finish();
      PrintError(_("the server refused some connections; carrying on with the others"));
    }
  }

 private:
  const CommonOptions& common_;
  ProgressDisplay& display_;
};

// One connection takes ranges of the largest chunk unless told otherwise; several, the ranges
// DownloadFile chooses for them.
std::int64_t RangeBytesFor(std::optional<int> chunkKb, int connections) {
  if (chunkKb) {
    return ChunkBytes(*chunkKb);
  }
  return connections > 1 ? 0 : ChunkBytes(kLargestChunkKilobytes);
}

}  // namespace

DownloadEnd DownloadToFile(const Text& url, const Text& referrer, const std::string& fileUtf8,
                           std::optional<int> chunkKb, int connections, const RetryOptions& retry,
                           std::int64_t limitRate, TargetLinks links, const KnownFacts& known,
                           const CommonOptions& common) {
  CatchInterrupt();
  ProgressDisplay display(stderr, fileUtf8, !common.quiet);
  const std::shared_ptr<RateLimit> limit =
      limitRate > 0 ? std::make_shared<RateLimit>(limitRate, std::make_shared<SteadyClock>())
                    : nullptr;
  DownloadJob job;
  job.url = url;
  job.referrer = referrer;
  job.pageUrl = known.pageUrl;
  job.target = LocalPath{fileUtf8};
  job.links = links;
  job.makeRequest = [&common, &limit] { return MakeRequestObject({}, common.proxy, limit); };
  job.clock = std::make_shared<SteadyClock>();
  job.connections = connections;
  job.rangeBytes = RangeBytesFor(chunkKb, connections);
  job.retry = RetriesOf(retry);
  job.rateLimit = limitRate;
  job.stopGraceMs = kInterruptGraceMs;
  job.expectedMd5 = known.md5;
  job.expectedSize = known.size;
  TerminalObserver observer(common, display);
  const DownloadResult result = DownloadFile(job, observer);
  const Outcome& transfer = result.outcome;
  display.Finish();
  const int transferExit = Report(common, transfer, {}, fileUtf8);
  // The outcome says what failed; where it is not in our own words, the line after it says which
  // file and why, as the system has it.
  if (!transfer.systemReason.empty()) {
    PrintMessage(stderr, fileUtf8 + ": " + transfer.systemReason);
  }
  if (result.md5Check.code == OutcomeCode::kNone) {
    return {transferExit, transfer.code, OutcomeCode::kNone, result.retries};
  }
  return {Report(common, result.md5Check, {known.md5, result.md5}), transfer.code,
          result.md5Check.code, result.retries};
}

int RunDownload(const DownloadOptions& options, const CommonOptions& common) {
  // The user named FILE, so it may be a link; no MD5 or size is known for a bare address.
  return DownloadToFile(Cp936FromUtf8(options.url), Cp936FromUtf8(options.referrer), options.file,
                        options.chunkKb, options.connections, options.retry, options.limitRate,
                        TargetLinks::kFollow, {}, common)
      .exitCode;
}

}  // namespace quorvane
