#include "fetch/redirect_hop.h"

#include <utility>

namespace quorvane {

namespace {

constexpr int kMaxRedirects = 20;

bool CarriesCredentials(const std::string& line) {
  const Text name = ToLowerCase(TrimSpaces(TextLeft(line, FindText(line, ":") - 1)));
  return name == "cookie" || name == "authorization";
}

}  // namespace

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

RequestHop FirstHop(const std::string& url, const std::string& verb,
                    std::vector<std::string> headerLines, const Bytes& body,
                    const RequestFlags& flags) {
  return RequestHop{.url = url,
                    .verb = verb,
                    .headerLines = std::move(headerLines),
                    .withBody = verb == "POST" || !body.empty(),
                    .followsRedirects = !flags.noRedirect,
                    .redirects = 0};
}

bool FollowRedirect(RequestHop& hop, int status, const std::string& location,
                    OriginReader originOf) {
  if (!hop.followsRedirects || hop.redirects == kMaxRedirects) return false;
  if (!IsRedirect(status) || location.empty()) return false;
  const Origin from = originOf(hop.url);
  const Origin to = originOf(location);
  if (!to.valid || (to.scheme != "http" && to.scheme != "https")) return false;
  // A secure request is never continued in the clear.
  if (from.scheme == "https" && to.scheme == "http") return false;
  if (to.scheme != from.scheme || to.hostAndPort != from.hostAndPort) {
    std::erase_if(hop.headerLines, CarriesCredentials);
  }
  if (status == 303 || ((status == 301 || status == 302) && hop.verb == "POST")) {
    hop.verb = "GET";
    hop.withBody = false;
  }
  hop.url = location;
  ++hop.redirects;
  return true;
}

}  // namespace quorvane
