#pragma once

#include <cstdint>
#include <optional>

#include "download/content_range.h"
#include "download/http_request.h"
#include "download/outcome.h"
#include "text/text.h"

namespace quorvane {

// Sends a GET for bytes `first`..`last` of `url` with the headers every range request carries.
void SendRangeRequest(HttpRequest& request, const Text& url, const Text& referrer,
                      std::int64_t first, std::int64_t last);
// Whether a Content-Encoding leaves the body the file's own bytes: none, or "identity".
[[nodiscard]] bool IsIdentityEncoding(const Text& contentEncoding);

// Whether a reply that failed the range checks says that its address no longer leads to the
// file: 401, 403, 404 or 410, or a page (200, text/html) where the file's bytes were asked for, as
// a signed address that has expired is answered.
[[nodiscard]] bool SaysAddressExpired(int status, const Text& contentType);

// The same GET for the whole file, for a server that sends no ranges.
void SendWholeFileRequest(HttpRequest& request, const Text& url, const Text& referrer);

// What a complete reply to a range request means for a local file `offset` bytes long.
struct RangeReply {
  // kNone when the reply may be used; otherwise why the transfer must end.
  Outcome outcome;
  // The remote file's size the reply states.
  std::int64_t total = 0;
  // The bytes the body carries, to be appended; absent when the reply says the file already
  // ends at `offset`.
  std::optional<ByteRange> range;
  // The range's bytes, unless they went to a sink.
  Bytes body;
};

// A byte reaches the file only when the reply proves it continues the file: status 206, a
// Content-Range that starts at `offset`, states a total and keeps `learnedTotal` (0: none
// learned yet), no content encoding, and a body of exactly the range's length. A 416 is the
// end of the file only when its total is `offset`. The body is taken from the request without a
// copy; `storage`, when the body is taken, becomes the request's storage for its next reply.
// `sunk`: the body's bytes that went to a sink, which are its first. `stoppedShort`: the body was
// stopped before the range's end on purpose, so it may be shorter.
[[nodiscard]] RangeReply JudgeRangeReply(HttpRequest& request, std::int64_t offset,
                                         std::int64_t learnedTotal, Bytes storage = {},
                                         std::int64_t sunk = 0, bool stoppedShort = false);

// The same checks for a reply that broke off after its status line: kNone when its status and
// headers pass them and its body is no longer than the range, whose first bytes it then is
// (`range` absent when no byte came). Otherwise the check that failed, and nothing is kept.
[[nodiscard]] RangeReply JudgeCutReply(const ReplySoFar& cut, std::int64_t offset,
                                       std::int64_t learnedTotal, std::int64_t sunk = 0);

}  // namespace quorvane
