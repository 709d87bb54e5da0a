#pragma once

#include <string>

#include "text/text.h"

namespace quorvane {

// Where a finished file came from, as browsers mark their downloads (UTF-8; empty: left out).
struct OriginUrls {
  std::string host;      // the download address
  std::string referrer;  // the page it was found on
};

// The addresses to mark: `url`, and `pageUrl` (the share link) or else the request's
// `referrer` (code page 936). An address with a control character is left out, so that none
// can add a line to a mark; a user name and password in one are dropped.
[[nodiscard]] OriginUrls OriginUrlsOf(const Text& url, const Text& referrer, const Text& pageUrl);

// The Zone.Identifier stream of a file from the internet, which Windows and Office consult
// before they open it; fields left out are not written.
[[nodiscard]] std::string ZoneIdentifierText(const OriginUrls& urls);

}  // namespace quorvane
