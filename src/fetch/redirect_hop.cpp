/*
 * Applies the rules for following a redirect to a RequestHop. FollowRedirect makes its refusals
 * first and changes the hop only after the last of them, so a refused step leaves the hop as it
 * was.
 */
#include "fetch/redirect_hop.h"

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

RedirectStep FollowRedirect(RequestHop& hop, int status, const std::string& location,
                            OriginReader originOf) {
  if (!hop.followsRedirects || !IsRedirect(status) || location.empty()) {
    return RedirectStep::kFinal;
  }
  if (hop.redirects == kMaxRedirects) return RedirectStep::kTooMany;
  const Origin from = originOf(hop.url);
  const Origin to = originOf(location);
  if (!to.valid || (to.scheme != "http" && to.scheme != "https")) return RedirectStep::kNotHttp;
  // A secure request is never continued in the clear.
  if (from.scheme == "https" && to.scheme == "http") return RedirectStep::kDowngrade;
  // A change of scheme or port counts as another site too, even on the same host. Lines erased
  // here stay gone if a later redirect leads back.
  if (to.scheme != from.scheme || to.hostAndPort != from.hostAndPort) {
    std::erase_if(hop.headerLines, CarriesCredentials);
  }
  // A PUT answered by 302 stays a PUT with its body; answered by 303 it becomes a GET.
  if (status == 303 || ((status == 301 || status == 302) && hop.verb == "POST")) {
    hop.verb = "GET";
    hop.withBody = false;
  }
  hop.url = location;
  ++hop.redirects;
  return RedirectStep::kFollowed;
}

}  // namespace quorvane
