#pragma once

#include <optional>

#include "fetch/http_client.h"
#include "text/text.h"

namespace quorvane {

// One page request.
struct PageRequest {
  Text url{};
  Text verb = "GET";  // "GET" or "POST"
  // Sent when there, even empty and even with GET.
  std::optional<Bytes> body{};
  // Extra header lines joined by "\r\n"; the default lines are added to them.
  Text headers{};
  // Given at all, even empty: sent, the client's own cookie handling is off, and the reply's
  // mergedCookies holds them merged with the reply's cookies.
  std::optional<Text> cookies{};
  bool noRedirect = false;
  ReplyBounds bounds{};  // by default none
};

// One HTTP or HTTPS request through `client`. The reply's header block holds nothing when it
// is, with a terminating zero, larger than 5000 bytes; its cookies then are none either.
[[nodiscard]] PageReply FetchPage(HttpClient& client, const PageRequest& request);

// The status line of a reply's header block, without its line end; empty when the block holds
// none.
[[nodiscard]] Text StatusLineOf(const Text& headers);
// The status code of a status line, 0 when there is none.
[[nodiscard]] int StatusCodeOf(const Text& statusLine);
// The reason phrase of a status line: what follows its code.
[[nodiscard]] Text ReasonPhraseOf(const Text& statusLine);

// The text after the first ":" of a header line, trimmed; empty when there is no ":".
[[nodiscard]] Text HeaderValue(const Text& line);

}  // namespace quorvane
