#pragma once

#include <string>
#include <vector>

#include "text/text.h"

namespace quorvane {

// Scheme, "host:port" and validity of an absolute URL.
struct Origin {
  bool valid = false;
  std::string scheme{};
  std::string hostAndPort{};
};
// Reads a URL as the library that carries the request does.
using OriginReader = Origin (*)(const std::string& url);

[[nodiscard]] bool IsRedirect(int status);

// Where a request goes next, and how, while it follows redirects.
struct RequestHop {
  std::string url{};
  std::string verb{};
  std::vector<std::string> headerLines{};  // "Name: value"
  bool withBody = false;
  bool followsRedirects = true;
  int redirects = 0;  // followed so far
};

// What becomes of a reply on the way of a request that follows redirects.
enum class RedirectStep {
  kFinal,      // not a redirect, or one the request does not follow: the reply is the answer
  kFollowed,   // the hop has moved on to the target
  kTooMany,    // the 21st redirect: the reply is the answer
  kNotHttp,    // to another scheme than http and https, or to no usable address
  kDowngrade,  // from https to http
};

// Moves `hop` on to `location` (absolute) when the reply it got (`status`) is a redirect the
// request follows: only to http or https, never from https to http, at most 20 times. Credentials
// meant for one site are not handed to another, and a POST answered by 301 or 302, or any
// request answered by 303, goes on as a GET without body. Pages take the reply of any step but
// kFollowed as their answer; a download ends with the cause of a refusal.
[[nodiscard]] RedirectStep FollowRedirect(RequestHop& hop, int status, const std::string& location,
                                          OriginReader originOf);

}  // namespace quorvane
