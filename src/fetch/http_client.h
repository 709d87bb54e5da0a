#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "text/text.h"
#include "vocabulary/outcome_code.h"

namespace quorvane {

// Bounds on one reply; 0 sets none. A reply that breaks one counts as no reply at all: no body
// and no header block.
struct ReplyBounds {
  std::int64_t maxBodyBytes = 0;
  // From the start of the request to the end of the last body, redirects included.
  std::int64_t timeLimitMs = 0;
};

// Why a page request got no complete reply: the cause, from the family the downloads' outcomes
// come from (kNone when the reply is complete), and the reason in a line of English.
struct PageFailure {
  OutcomeCode cause = OutcomeCode::kNone;
  std::string reason{};
};

// What came back of a page request. A reply cut short keeps what arrived of it.
struct PageReply {
  Bytes body{};
  // The final reply's status line and header lines, each ended by CR LF; empty when there is
  // none.
  Text headers{};
  // The reply's cookies, "name=value; name=value".
  Text cookies{};
  // The request's own cookies merged with the reply's, when the request brought cookies.
  Text mergedCookies{};
  PageFailure failure{};
};

// One request as a page client carries it. Whatever the options, a reply always comes from the
// server (never from a cache), TLS is verified for a secure request, and only http and https
// are spoken, for redirects too.
struct ClientRequest {
  Text url{};  // the whole URL as given; one without a scheme is plain HTTP
  Text verb = "GET";
  Text agent{};                 // sent unless the header text has a User-Agent line of its own
  Text headers{};               // lines joined by "\r\n", none after the last
  std::optional<Bytes> body{};  // sent when there, even empty
  bool noCookies = false;   // the caller keeps its own cookies: no stored cookie is sent or kept
  bool noRedirect = false;  // the first reply is the final one, even a redirect
  ReplyBounds bounds{};
};

// Carries page requests to their end. Nothing is thrown: a request that cannot be made or
// gets no complete reply says why in its reply's failure. One instance may keep a cookie store
// for all the requests made through it.
class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // The reply's body, header block and failure; its cookies are left to the caller.
  [[nodiscard]] virtual PageReply Exchange(const ClientRequest& request) = 0;
};

}  // namespace quorvane
