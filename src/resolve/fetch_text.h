#pragma once

#include "fetch/http_client.h"
#include "text/text.h"

namespace quorvane {

// A resolving service's reply is a few hundred bytes: one far larger, or one still arriving
// after a minute, is not a reply but a server that cannot be trusted to end.
inline constexpr ReplyBounds kResolveReplyBounds{.maxBodyBytes = 1 << 20, .timeLimitMs = 60'000};

// A plain GET of `url` with the page fetch's defaults; the body up to its first zero byte, not
// converted. The empty text when the request fails or the reply breaks `bounds`.
[[nodiscard]] Text FetchText(HttpClient& client, const Text& url,
                             const ReplyBounds& bounds = kResolveReplyBounds);

}  // namespace quorvane
