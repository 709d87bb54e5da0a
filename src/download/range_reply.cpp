#include "download/range_reply.h"

#include <utility>

namespace quorvane {

namespace {

constexpr int kPartialContent = 206;
constexpr int kRangeNotSatisfiable = 416;

bool IsIdentityEncoding(const Text& contentEncoding) {
  return contentEncoding.empty() || ToLowerCase(TrimSpaces(contentEncoding)) == "identity";
}

// The reply's Content-Range, when it is there, well formed, names a total (and a range when
// `rangeRequired`) and that total is the one learned so far.
std::optional<ContentRange> ReadContentRange(HttpRequest& request, bool rangeRequired,
                                             std::int64_t learnedTotal, Outcome& outcome) {
  const Text header = request.GetResponseHeader("Content-Range");
  if (header.empty()) {
    outcome = MakeOutcome(OutcomeCode::kLengthUnknown);
    return std::nullopt;
  }
  std::optional<ContentRange> contentRange = ParseContentRange(header);
  if (!contentRange || (rangeRequired && !contentRange->range)) {
    outcome = MakeOutcome(OutcomeCode::kInvalidRange);
    return std::nullopt;
  }
  if (!contentRange->total) {
    outcome = MakeOutcome(OutcomeCode::kLengthUnknown);
    return std::nullopt;
  }
  // Ranges of a file whose size changed on the server belong to another file.
  if (learnedTotal != 0 && *contentRange->total != learnedTotal) {
    outcome = MakeOutcome(OutcomeCode::kTotalChanged);
    return std::nullopt;
  }
  return contentRange;
}

}  // namespace

void SendRangeRequest(HttpRequest& request, const Text& url, const Text& referrer,
                      std::int64_t first, std::int64_t last) {
  request.Open("GET", url, true);
  request.SetRequestHeader("Referer", referrer);
  request.SetRequestHeader("Accept", "*/*");
  request.SetRequestHeader("User-Agent", "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)");
  request.SetRequestHeader("Range",
                           Concat(Text("bytes="), NumberToText(first), "-", NumberToText(last)));
  request.SetRequestHeader("Content-Type", "application/octet-stream");
  request.SetRequestHeader("Pragma", "no-cache");
  request.SetRequestHeader("Cache-Control", "no-cache");
  request.Send();
}

RangeReply JudgeRangeReply(HttpRequest& request, std::int64_t offset, std::int64_t learnedTotal) {
  RangeReply reply;
  // No server answered: that, not a missing range, is what the user must hear.
  if (const RequestFailure failure = request.Failure(); failure != RequestFailure::kNone) {
    reply.outcome = MakeOutcome(OutcomeOf(failure));
    return reply;
  }
  const int status = request.Status();
  if (status >= 300 && status != kRangeNotSatisfiable) {
    reply.outcome = {OutcomeCode::kHttpError, request.StatusText()};
    return reply;
  }
  if (status != kPartialContent && status != kRangeNotSatisfiable) {
    reply.outcome = MakeOutcome(OutcomeCode::kNoRanges);
    return reply;
  }
  const std::optional<ContentRange> contentRange =
      ReadContentRange(request, status == kPartialContent, learnedTotal, reply.outcome);
  if (!contentRange) {
    return reply;
  }
  reply.total = *contentRange->total;
  // A 416 says that the first byte asked for lies at or past the end of the remote file. Its
  // body is no part of the file. The local file is complete only if it has exactly the size
  // the reply names.
  if (status == kRangeNotSatisfiable) {
    if (reply.total != offset) {
      reply.outcome = MakeOutcome(OutcomeCode::kLocalLengthDiffers);
    }
    return reply;
  }
  const ByteRange range = *contentRange->range;
  if (range.first != offset) {
    reply.outcome = MakeOutcome(OutcomeCode::kRangeMismatch);
    return reply;
  }
  // A compressed body is not the file's bytes.
  if (!IsIdentityEncoding(request.GetResponseHeader("Content-Encoding"))) {
    reply.outcome = MakeOutcome(OutcomeCode::kEncoded);
    return reply;
  }
  Bytes body = request.ResponseBody();
  if (static_cast<std::int64_t>(body.size()) != range.last - range.first + 1) {
    reply.outcome = MakeOutcome(OutcomeCode::kBodyLengthMismatch);
    return reply;
  }
  reply.range = range;
  reply.body = std::move(body);
  return reply;
}

}  // namespace quorvane
