// The transfer: one ranged GET after another on the same request object, each reply appended
// to the local file only when it provably continues that file.

#include <cstdint>
#include <memory>
#include <optional>

#include "download/append_file.h"
#include "download/content_range.h"
#include "download/outcome.h"
#include "download/range_downloader.h"
#include "text/text.h"

namespace quorvane {

namespace {

// How long one wait for the reply may block before the time-out and the abort flag are
// tested again.
constexpr int kWaitStepMs = 1000;
constexpr int kPartialContent = 206;
constexpr int kRangeNotSatisfiable = 416;

bool IsIdentityEncoding(const Text& contentEncoding) {
  return contentEncoding.empty() || ToLowerCase(TrimSpaces(contentEncoding)) == "identity";
}

// Only for a failure: the causes of a request that got no reply.
OutcomeCode FailureOutcome(RequestFailure failure) {
  switch (failure) {
    case RequestFailure::kUnsupportedAddress:
      return OutcomeCode::kUnsupportedAddress;
    case RequestFailure::kHostNotFound:
      return OutcomeCode::kHostNotFound;
    case RequestFailure::kCannotConnect:
      return OutcomeCode::kCannotConnect;
    case RequestFailure::kConnectTimedOut:
      return OutcomeCode::kConnectTimedOut;
    case RequestFailure::kTlsFailed:
      return OutcomeCode::kTlsFailed;
    case RequestFailure::kNone:
    case RequestFailure::kReplyBroken:
      break;
  }
  return OutcomeCode::kReplyBroken;
}

}  // namespace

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
  AppendFile file;
  const AppendFile::OpenResult opened = file.Open(targetPath_, targetLinks_);
  if (opened != AppendFile::OpenResult::kOpened) {
    outcome_ =
        MakeOutcome(opened == AppendFile::OpenResult::kSymbolicLink ? OutcomeCode::kSymbolicLink
                                                                    : OutcomeCode::kCannotOpen);
    NotifyFinished();
    return false;
  }

  std::int64_t nextOffset = file.Length();
  bytesDone_ = nextOffset;
  busy_ = true;
  outcome_ = {};
  abortRequested_ = false;
  // Held here so that a routine that uninitialises the downloader cannot destroy the request
  // object under the running transfer.
  const std::shared_ptr<HttpRequest> request = requestObject_;

  for (;;) {
    const std::int64_t sendTime = SendRangeRequest(*request, nextOffset);
    if (!AwaitReply(*request, sendTime)) {
      break;
    }
    // No server answered: that, not a missing range, is what the user must hear.
    if (const RequestFailure failure = request->Failure(); failure != RequestFailure::kNone) {
      outcome_ = MakeOutcome(FailureOutcome(failure));
      break;
    }
    const int status = request->Status();
    if (status >= 300 && status != kRangeNotSatisfiable) {
      outcome_ = {OutcomeCode::kHttpError, request->StatusText()};
      break;
    }
    if (status != kPartialContent && status != kRangeNotSatisfiable) {
      outcome_ = MakeOutcome(OutcomeCode::kNoRanges);
      break;
    }
    const bool carryOn = status == kPartialContent ? AppendRange(*request, file, nextOffset)
                                                   : AcceptEndOfFile(*request, nextOffset);
    if (!carryOn) {
      break;
    }
    ReportProgress(sendTime);
    // A progress routine that uninitialised the downloader took the transfer's figures along.
    if (!initialised_) {
      break;
    }
    if (bytesDone_ == totalLength_ || status == kRangeNotSatisfiable) {
      outcome_ = MakeOutcome(OutcomeCode::kComplete);
      break;
    }
    // An abort from inside the progress routine ends the transfer after this range.
    if (abortRequested_) {
      outcome_ = MakeOutcome(OutcomeCode::kStopped);
      break;
    }
  }

  // The code, not the text: a server's reason phrase can read like any text of ours.
  const bool complete = outcome_.code == OutcomeCode::kComplete;
  // A file this transfer created and got nothing for goes again; a complete one stays, even
  // empty, since the server said the remote file is empty too.
  if (complete) {
    file.Close();
  } else {
    file.CloseRemovingIfUnused();
  }
  NotifyFinished();
  ResetCounters();
  return complete;
}

std::int64_t RangeDownloader::SendRangeRequest(HttpRequest& request, std::int64_t nextOffset) {
  request.Open("GET", url_, true);
  request.SetRequestHeader("Referer", referrer_);
  request.SetRequestHeader("Accept", "*/*");
  request.SetRequestHeader("User-Agent", "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)");
  request.SetRequestHeader("Range", Concat(Text("bytes="), NumberToText(nextOffset), "-",
                                           NumberToText(nextOffset + chunkSize_ - 1)));
  request.SetRequestHeader("Content-Type", "application/octet-stream");
  request.SetRequestHeader("Pragma", "no-cache");
  request.SetRequestHeader("Cache-Control", "no-cache");
  request.Send();
  return clock_->NowMs();
}

bool RangeDownloader::AwaitReply(HttpRequest& request, std::int64_t sendTime) {
  // Readiness is tested before every wait, so a reply that is already there costs no wait.
  while (request.ReadyState() != HttpRequest::kReadyStateComplete) {
    if (clock_->NowMs() - sendTime > timeoutMs_) {
      request.Abort();
      outcome_ = MakeOutcome(OutcomeCode::kTimedOut);
      return false;
    }
    if (abortRequested_) {
      // Abort has already stopped the request.
      outcome_ = MakeOutcome(OutcomeCode::kAborted);
      return false;
    }
    request.WaitForResponse(kWaitStepMs);
  }
  return true;
}

bool RangeDownloader::AppendRange(HttpRequest& request, AppendFile& file,
                                  std::int64_t& nextOffset) {
  const std::optional<ContentRange> contentRange = ReadContentRange(request, true);
  if (!contentRange) {
    return false;
  }
  const ByteRange range = *contentRange->range;
  if (range.first != nextOffset) {
    outcome_ = MakeOutcome(OutcomeCode::kRangeMismatch);
    return false;
  }
  // A compressed body is not the file's bytes.
  if (!IsIdentityEncoding(request.GetResponseHeader("Content-Encoding"))) {
    outcome_ = MakeOutcome(OutcomeCode::kEncoded);
    return false;
  }
  const Bytes body = request.ResponseBody();
  if (static_cast<std::int64_t>(body.size()) != range.last - range.first + 1) {
    outcome_ = MakeOutcome(OutcomeCode::kBodyLengthMismatch);
    return false;
  }
  if (!file.Append(body)) {
    outcome_ = MakeOutcome(OutcomeCode::kWriteFailed);
    return false;
  }
  if (totalLength_ == 0) {
    totalLength_ = *contentRange->total;
  }
  // The range lies inside the total, which stays the same, so the count never passes it.
  bytesDone_ += range.last - nextOffset + 1;
  nextOffset = range.last + 1;
  return true;
}

// A 416 says that the first byte asked for lies at or past the end of the remote file. Its
// body is no part of the file. The local file is complete only if it has exactly the size the
// reply names; without a size, nothing shows that it is whole.
bool RangeDownloader::AcceptEndOfFile(HttpRequest& request, std::int64_t nextOffset) {
  const std::optional<ContentRange> contentRange = ReadContentRange(request, false);
  if (!contentRange) {
    return false;
  }
  if (*contentRange->total != nextOffset) {
    outcome_ = MakeOutcome(OutcomeCode::kLocalLengthDiffers);
    return false;
  }
  totalLength_ = *contentRange->total;
  bytesDone_ = nextOffset;
  return true;
}

std::optional<ContentRange> RangeDownloader::ReadContentRange(HttpRequest& request,
                                                              bool rangeRequired) {
  const Text header = request.GetResponseHeader("Content-Range");
  if (header.empty()) {
    outcome_ = MakeOutcome(OutcomeCode::kLengthUnknown);
    return std::nullopt;
  }
  std::optional<ContentRange> contentRange = ParseContentRange(header);
  if (!contentRange || (rangeRequired && !contentRange->range)) {
    outcome_ = MakeOutcome(OutcomeCode::kInvalidRange);
    return std::nullopt;
  }
  if (!contentRange->total) {
    outcome_ = MakeOutcome(OutcomeCode::kLengthUnknown);
    return std::nullopt;
  }
  if (!KeepsTheLearnedTotal(*contentRange->total)) {
    return std::nullopt;
  }
  return contentRange;
}

// Ranges of a file whose size changed on the server belong to another file.
bool RangeDownloader::KeepsTheLearnedTotal(std::int64_t total) {
  if (totalLength_ != 0 && total != totalLength_) {
    outcome_ = MakeOutcome(OutcomeCode::kTotalChanged);
    return false;
  }
  return true;
}

void RangeDownloader::ReportProgress(std::int64_t sendTime) {
  const std::int64_t elapsedMs = clock_->NowMs() - sendTime;
  // Kilobytes per second from the configured chunk, not from the body received.
  const std::int32_t speed =
      elapsedMs <= 0 ? 0 : TruncateToInteger(chunkSize_ / 1.024 / static_cast<double>(elapsedMs));
  if (!progressCallback_) {
    return;
  }
  // A copy, so that a routine that uninitialises the downloader does not destroy itself.
  const ProgressRoutine progress = progressCallback_;
  progress(targetPath_, totalLength_, speed, Percentage());
}

}  // namespace quorvane
