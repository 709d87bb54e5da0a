#pragma once

#include <string>
#include <vector>

#include "fetch/http_client.h"
#include "text/text.h"

namespace quorvane {

// Scheme, "host:port" and validity of an absolute URL.
struct Origin {
  bool valid = false;
  std::string scheme;
  std::string hostAndPort;
};
// Reads a URL as the library that carries the request does.
using OriginReader = Origin (*)(const std::string& url);

[[nodiscard]] bool IsRedirect(int status);

// Where a page request goes next, and how, while it follows redirects.
struct RequestHop {
  std::string url;
  std::string verb;
  std::vector<std::string> headerLines;  // "Name: value"
  bool withBody = false;
  bool followsRedirects = true;
  int redirects = 0;  // followed so far
};

// The first hop of a request; a POST sends its body even when it is empty.
[[nodiscard]] RequestHop FirstHop(const std::string& url, const std::string& verb,
                                  std::vector<std::string> headerLines, const Bytes& body,
                                  const RequestFlags& flags);

// Moves `hop` on to `location` when the reply it got (`status`) is a redirect the request
// follows: only to http or https, never from https to http, at most 20 times. Credentials
// meant for one site are not handed to another, and a POST answered by 301 or 302, or any
// request answered by 303, goes on as a GET without body. False when the reply is the final one.
[[nodiscard]] bool FollowRedirect(RequestHop& hop, int status, const std::string& location,
                                  OriginReader originOf);

}  // namespace quorvane
