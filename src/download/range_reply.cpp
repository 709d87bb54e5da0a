#include "download/range_reply.h"

#include <functional>
#include <utility>

namespace quorvane {

namespace {

constexpr int kPartialContent = 206;
constexpr int kRangeNotSatisfiable = 416;

// What the checks read of a reply, whole or cut.
struct ReplyView {
  int status = 0;
  Text statusText;
  std::function<Text(const Text&)> header;
  // Fills its argument with the body; called only once every other check has passed.
  std::function<void(Bytes&)> takeBody;
  bool whole = true;
  // Body bytes that went to a sink instead: they come before those in memory, which a sink
  // leaves none of.
  std::int64_t sunk = 0;
};

// The reply's Content-Range, when it is there, well formed, names a total (and a range when
// `rangeRequired`) and that total is the one learned so far.
std::optional<ContentRange> ReadContentRange(const ReplyView& view, bool rangeRequired,
                                             std::int64_t learnedTotal, Outcome& outcome) {
  const Text header = view.header("Content-Range");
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

RangeReply Judge(const ReplyView& view, std::int64_t offset, std::int64_t learnedTotal) {
  RangeReply reply;
  if (view.status >= 300 && view.status != kRangeNotSatisfiable) {
    reply.outcome = {OutcomeCode::kHttpError, view.statusText};
    return reply;
  }
  if (view.status != kPartialContent && view.status != kRangeNotSatisfiable) {
    reply.outcome = MakeOutcome(OutcomeCode::kNoRanges);
    return reply;
  }
  const std::optional<ContentRange> contentRange =
      ReadContentRange(view, view.status == kPartialContent, learnedTotal, reply.outcome);
  if (!contentRange) {
    return reply;
  }
  reply.total = *contentRange->total;
  // A 416 says that the first byte asked for lies at or past the end of the remote file. Its
  // body is no part of the file. The local file is complete only if it has exactly the size
  // the reply names.
  if (view.status == kRangeNotSatisfiable) {
    if (reply.total != offset) {
      reply.outcome = MakeOutcome(OutcomeCode::kLocalLengthDiffers);
    } else if (!view.whole) {
      // Whether the file is complete is for a whole reply to say.
      reply.outcome = MakeOutcome(OutcomeCode::kReplyBroken);
    }
    return reply;
  }
  const ByteRange range = *contentRange->range;
  if (range.first != offset) {
    reply.outcome = MakeOutcome(OutcomeCode::kRangeMismatch);
    return reply;
  }
  // A compressed body is not the file's bytes.
  if (!IsIdentityEncoding(view.header("Content-Encoding"))) {
    reply.outcome = MakeOutcome(OutcomeCode::kEncoded);
    return reply;
  }
  Bytes& body = reply.body;
  view.takeBody(body);
  const auto length = static_cast<std::int64_t>(body.size()) + view.sunk;
  if (view.whole ? length != range.last - range.first + 1 : length > range.last - range.first + 1) {
    reply.outcome = MakeOutcome(OutcomeCode::kBodyLengthMismatch);
    body.clear();
    return reply;
  }
  if (length > 0) {
    reply.range = ByteRange{range.first, range.first + length - 1};
  }
  return reply;
}

// `range` empty: the whole file.
void SendGet(HttpRequest& request, const Text& url, const Text& referrer, const Text& range) {
  request.Open("GET", url, true);
  request.SetRequestHeader("Referer", referrer);
  request.SetRequestHeader("Accept", "*/*");
  request.SetRequestHeader("User-Agent", "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)");
  if (!range.empty()) request.SetRequestHeader("Range", range);
  request.SetRequestHeader("Content-Type", "application/octet-stream");
  request.SetRequestHeader("Pragma", "no-cache");
  request.SetRequestHeader("Cache-Control", "no-cache");
  request.Send();
}

}  // namespace

bool IsIdentityEncoding(const Text& contentEncoding) {
  return contentEncoding.empty() || ToLowerCase(TrimSpaces(contentEncoding)) == "identity";
}

bool SaysAddressExpired(int status, const Text& contentType) {
  switch (status) {
    case 401:  // Unauthorized
    case 403:  // Forbidden
    case 404:  // Not Found
    case 410:  // Gone
      return true;
    case 200:  // a whole page where a range was asked for, such as a sign-in page
      return ToLowerCase(TrimSpaces(contentType)).starts_with("text/html");
    default:
      return false;
  }
}

void SendRangeRequest(HttpRequest& request, const Text& url, const Text& referrer,
                      std::int64_t first, std::int64_t last) {
  SendGet(request, url, referrer,
          Concat(Text("bytes="), NumberToText(first), "-", NumberToText(last)));
}

void SendWholeFileRequest(HttpRequest& request, const Text& url, const Text& referrer) {
  SendGet(request, url, referrer, Text());
}

RangeReply JudgeRangeReply(HttpRequest& request, std::int64_t offset, std::int64_t learnedTotal,
                           Bytes storage, std::int64_t sunk, bool stoppedShort) {
  // No server answered: that, not a missing range, is what the user must hear.
  if (const RequestFailure failure = request.Failure(); failure != RequestFailure::kNone) {
    RangeReply reply;
    reply.outcome = MakeOutcome(OutcomeOf(failure));
    return reply;
  }
  return Judge({request.Status(), request.StatusText(),
                [&request](const Text& name) { return request.GetResponseHeader(name); },
                [&request, &storage](Bytes& body) {
                  body = std::move(storage);
                  request.TakeResponseBody(body);
                },
                !stoppedShort, sunk},
               offset, learnedTotal);
}

RangeReply JudgeCutReply(const ReplySoFar& cut, std::int64_t offset, std::int64_t learnedTotal,
                         std::int64_t sunk) {
  return Judge({cut.status, cut.statusText, [&cut](const Text& name) { return cut.Header(name); },
                [&cut](Bytes& body) { body = cut.body; }, false, sunk},
               offset, learnedTotal);
}

}  // namespace quorvane
