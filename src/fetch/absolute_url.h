#pragma once

#include <optional>
#include <string>

#include "text/text.h"

namespace quorvane {

// The URL a page request goes to, fit for the request line: the scheme (http when none is
// written, else http or https in any letter case) and host in lower case, the port as written,
// and the path with its query (and what follows a "#", which reaches the server) encoded as
// EncodeRequestUrl does; "/" when there is no path. Nothing when the URL names no usable
// scheme, host or port: the host is everything between "//" and the next "/", made of letters,
// digits, "-", "." and "_"; a port is 1 to 65535.
[[nodiscard]] std::optional<std::string> RequestUrl(const Text& url);

// A redirect target (`reference`, a Location value) made absolute against the URL it came from,
// as browsers do: "?q" keeps the path, "#f" the path and query, "/x" the host, "//h/x" the
// scheme, "x" and "../x" go from the path's last folder; "." and ".." segments are removed.
// The fragment is left out (it is no part of a request) and the result is encoded as a request
// line carries it. Empty when `reference` is empty or `base` is not absolute.
[[nodiscard]] std::string AbsoluteUrl(const std::string& base, const std::string& reference);

}  // namespace quorvane
