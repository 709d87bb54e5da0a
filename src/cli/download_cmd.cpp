#include "cli/download_cmd.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "cli/exit_codes.h"
#include "cli/http_adapters.h"
#include "cli/interrupt.h"
#include "cli/progress_display.h"
#include "cli/terminal_text.h"
#include "download/md5_check.h"
#include "download/outcome.h"
#include "download/range_downloader.h"
#include "download/steady_clock.h"
#include "download/stoppable_request.h"
#include "text/code_page.h"

namespace quorvane {

namespace {

// How long Ctrl-C waits for the range on its way before the request is abandoned.
constexpr std::int64_t kInterruptGraceMs = 2000;

// A stop after a range has no text of its own; here only Ctrl-C stops a transfer.
const Text& TerminalText(const Outcome& outcome) {
  return outcome.code == OutcomeCode::kStopped ? OutcomeText(OutcomeCode::kAborted) : outcome.text;
}

// Outcomes are reports, not data, so they go to stderr; quiet leaves only the failures.
int Report(const CommonOptions& common, OutcomeCode code, const Text& text) {
  const int exitCode = ExitCodeFor(code);
  if (exitCode != kExitSuccess || !common.quiet) {
    PrintLine(stderr, text);
  }
  return exitCode;
}

}  // namespace

DownloadEnd DownloadToFile(const Text& url, const Text& referrer, const std::string& fileUtf8,
                           int chunkKb, TargetLinks links, const Text& expectedMd5,
                           const CommonOptions& common) {
  // The downloader names files in code page 936; a path that does not survive the trip would
  // have the bytes land in a file of another name.
  const Text target = Cp936FromUtf8(fileUtf8);
  if (Utf8FromCp936(target) != fileUtf8) {
    PrintError("the file name cannot be written in code page 936: " + fileUtf8);
    return {kExitLocalFile};
  }

  CatchInterrupt();
  const auto clock = std::make_shared<SteadyClock>();
  // The request object is made at Initialise, after `downloader` exists.
  RangeDownloader downloader(
      [&downloader, &common, clock] {
        return std::make_shared<StoppableRequest>(
            std::make_shared<DownloadRequest>(nullptr, common.proxy), InterruptRequested,
            [&downloader] { downloader.Abort(); }, kInterruptGraceMs, clock);
      },
      clock);
  ProgressDisplay display(stderr, fileUtf8, !common.quiet);
  const bool initialised = downloader.Initialise(
      // The speed of one range swings too much to show; the display keeps its own average.
      [&](const Text&, std::int64_t totalLength, std::int32_t, std::int32_t percentage) {
        // Ctrl-C stops the transfer here, after a whole range has been appended.
        if (InterruptRequested()) {
          downloader.Abort();
        }
        display.Update(totalLength, percentage);
      },
      nullptr);
  if (!initialised) {
    return {Report(common, OutcomeCode::kNotInitialised, OutcomeText(OutcomeCode::kNotInitialised)),
            OutcomeCode::kNotInitialised};
  }
  downloader.SetTargetFile(target, links);
  downloader.SetSource(url, referrer);
  downloader.SetChunkSize(static_cast<std::uint8_t>(chunkKb));
  static_cast<void>(downloader.Start());
  display.Finish();

  const Outcome transfer = downloader.outcome();
  const int transferExit = Report(common, transfer.code, TerminalText(transfer));
  if (transfer.code != OutcomeCode::kComplete || !IsMd5Text(expectedMd5)) {
    return {transferExit, transfer.code};
  }
  const Outcome check = CheckFileMd5(target, expectedMd5, links, {});
  return {Report(common, check.code, check.text), transfer.code, check.code};
}

int RunDownload(const DownloadOptions& options, const CommonOptions& common) {
  // The user named FILE, so it may be a link; no MD5 is known for a bare address.
  return DownloadToFile(Cp936FromUtf8(options.url), Cp936FromUtf8(options.referrer), options.file,
                        options.chunkKb, TargetLinks::kFollow, Text(), common)
      .exitCode;
}

}  // namespace quorvane
