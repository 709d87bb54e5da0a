#pragma once

#include <string>
#include <vector>

// The HTTP adapters of the platform the tests are built for (MakePageClient, MakeRequestObject):
// libcurl, or WinHTTP on Windows. Both are held to the same behaviour; where WinHTTP cannot help
// differing, a test says so.
#include "http/http_adapters.h"
#include "support/child_process.h"

namespace quorvane {

// `request` as libcurl puts it on the wire, turned into what the adapter under test sends.
// WinHTTP cannot be kept from sending "Connection: Keep-Alive" and, for a body, its
// Content-Length right after Host; it sends an empty value after a blank.
inline std::string OnTheWire(const std::string& request) {
#ifdef _WIN32
  const std::size_t headEnd = request.find("\r\n\r\n");
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < headEnd;) {
    const std::size_t end = request.find("\r\n", start);
    lines.push_back(request.substr(start, end - start));
    start = end + 2;
  }
  std::string length;
  std::string head;
  for (const std::string& line : lines) {
    if (line.starts_with("Content-Length: ")) length = line + "\r\n";
  }
  for (const std::string& line : lines) {
    if (line.starts_with("Content-Length: ")) continue;
    head += line + (line.ends_with(":") ? " " : "") + "\r\n";
    if (line.starts_with("Host: ")) head += length + "Connection: Keep-Alive\r\n";
  }
  return head + request.substr(headEnd + 2);
#else
  return request;
#endif
}

// The name a test proxy on 127.0.0.1 goes by. Wine's WinHTTP sends the short request form to a
// proxy whose host name equals the server's (it compares names, not ports), so under Wine the
// proxy is named differently.
inline std::string ProxyHost() {
  return test::UnderWine() ? "localhost" : "127.0.0.1";
}

}  // namespace quorvane
