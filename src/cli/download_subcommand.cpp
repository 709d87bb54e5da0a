#include "cli/download_subcommand.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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
int Report(DownloadEnd& end, const CommonOptions& common, bool speak, const Outcome& outcome,
           const Md5Values& md5 = {}, const std::string& fileUtf8 = {}) {
  const int exitCode = ExitCodeFor(outcome.code);
  end.report.push_back(OutcomeMessage(outcome, md5, fileUtf8));
  if (speak && (exitCode != kExitSuccess || !common.quiet)) {
    PrintMessage(stderr, end.report.back());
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
  // Notices are left out `quiet`; with `silent`, everything is.
  TerminalObserver(const CommonOptions& common, bool silent, ProgressDisplay& display,
                   std::string target)
      : common_(common), silent_(silent), display_(display), previous_(std::move(target)) {}

  void Opened(std::int64_t length) override { display_.Started(length); }

  // Where the file goes is no mere notice: quiet or not, the user must find it.
  void SavingAs(const LocalPath& target) override {
    if (silent_) return;
    display_.Finish();
    PrintMessage(stderr, FormatMessage(_("%s is not the start of this file and stays as it is; "
                                         "saving to %s"),
                                       previous_.c_str(), target.utf8.c_str()));
    previous_ = target.utf8;
  }

  void WholeFileOnly() override {
    if (!common_.quiet && !silent_) {
      PrintError(
          _("the server sends no byte ranges; the file comes in one piece, and cannot be "
            "resumed if that is interrupted"));
    }
  }

  bool Grew(const TransferProgress& progress) override {
    display_.Update(progress.bytesDone, progress.totalLength);
    return true;
  }

  bool StopAsked() override { return InterruptRequested(); }

  // Says a retry: its cause, its pause and its count. A notice, not an error, so quiet leaves
  // it out.
  void Retrying(const RetryNotice& notice) override {
    if (common_.quiet || silent_) {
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
    if (!common_.quiet && !silent_) {
      display_.Finish();
      PrintError(_("the server refused some connections; carrying on with the others"));
    }
  }

 private:
  const CommonOptions& common_;
  bool silent_;
  ProgressDisplay& display_;
  std::string previous_;  // UTF-8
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
                           std::int64_t limitRate, TargetLinks links, ForeignFile foreignFile,
                           const KnownFacts& known, const CommonOptions& common,
                           const AmongOthers* others) {
  CatchInterrupt();
  const bool speak = others == nullptr;
  ProgressDisplay display(stderr, speak && !common.quiet);
  std::shared_ptr<RateLimit> limit;
  if (others) {
    limit = others->limit;
  } else if (limitRate > 0) {
    limit = std::make_shared<RateLimit>(limitRate, std::make_shared<SteadyClock>());
  }
  DownloadJob job;
  job.url = url;
  job.referrer = referrer;
  job.pageUrl = known.pageUrl;
  job.target = LocalPath{fileUtf8};
  job.links = links;
  job.foreignFile = foreignFile;
  job.makeRequest = [&common, &limit] { return MakeRequestObject({}, common.proxy, limit); };
  job.clock = std::make_shared<SteadyClock>();
  job.connections = connections;
  job.rangeBytes = RangeBytesFor(chunkKb, connections);
  job.retry = RetriesOf(retry);
  // A range is given the time its share of the limit needs.
  job.rateLimit = others ? limitRate / others->jobs : limitRate;
  job.stopGraceMs = kInterruptGraceMs;
  job.expectedMd5 = known.md5;
  job.expectedSize = known.size;
  if (known.renewAddress) {
    job.renewAddress = [&common, speak, &display, &known] {
      if (speak && !common.quiet) {
        display.Finish();
        PrintError(_("the download address stopped working; resolving the share link again"));
      }
      return known.renewAddress();
    };
  }
  TerminalObserver observer(common, !speak, display, fileUtf8);
  const DownloadResult result = DownloadFile(job, observer);
  const Outcome& transfer = result.outcome;
  display.Finish();
  DownloadEnd end{kExitSuccess,
                  transfer.code,
                  result.md5Check.code,
                  result.retries,
                  result.renewals,
                  result.target.utf8,
                  {}};
  if (result.md5Check.code == OutcomeCode::kMd5Mismatch) {
    // Every byte came, yet the file is not the one shared: never called complete.
    end.report.emplace_back(_("Every byte arrived, but the file is not the one shared"));
    if (speak) PrintMessage(stderr, end.report.back());
  } else {
    end.exitCode = Report(end, common, speak, transfer, {}, result.target.utf8);
  }
  // The outcome says what failed; where it is not in our own words, the line after it says which
  // file and why, as the system has it.
  if (!transfer.systemReason.empty()) {
    end.report.push_back(result.target.utf8 + ": " + transfer.systemReason);
    if (speak) PrintMessage(stderr, end.report.back());
  }
  if (result.md5Check.code != OutcomeCode::kNone) {
    end.exitCode = Report(end, common, speak, result.md5Check, {known.md5, result.md5});
  }
  return end;
}

int RunDownload(const DownloadOptions& options, const CommonOptions& common) {
  // The user named FILE, so it may be a link; no MD5 or size is known for a bare address.
  return DownloadToFile(Cp936FromUtf8(options.url), Cp936FromUtf8(options.referrer), options.file,
                        options.chunkKb, options.connections, options.retry, options.limitRate,
                        TargetLinks::kFollow, ForeignFile::kRefuse, {}, common)
      .exitCode;
}

}  // namespace quorvane
