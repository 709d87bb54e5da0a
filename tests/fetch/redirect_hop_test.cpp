/*
 * Checks the decision taken after each reply: FollowRedirect either moves the hop on to the new
 * location, adjusting verb, body and header lines, or returns a step that says why it stays. The
 * reading of URLs is passed in as a function, so these tests supply a small one of their own. The
 * hop is changed in place and carries its state from one redirect to the next.
 */
#include "fetch/redirect_hop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

// "scheme://host:port/..." only, as the tests write their URLs.
Origin OriginOfPlainUrl(const std::string& url) {
  const auto schemeEnd = url.find("://");
  // The empty Origin is how an unreadable URL is reported; the "nowhere" case relies on it to
  // reach kNotHttp.
  if (schemeEnd == std::string::npos) return {};
  const auto hostEnd = url.find('/', schemeEnd + 3);
  return {.valid = true,
          .scheme = url.substr(0, schemeEnd),
          .hostAndPort = url.substr(schemeEnd + 3, hostEnd - schemeEnd - 3)};
}

// Two of the lines are credentials. The second has a small initial and a blank before its colon,
// so it is dropped on another site only if names are compared loosely.
const std::vector<std::string> kLines = {"Accept: */*", "Cookie: a=1", "authorization : x"};

// Every hop starts with a body, even a GET, so that a case can tell whether the redirect dropped
// it.
RequestHop Hop(const std::string& url, const std::string& verb, bool noRedirect = false) {
  return RequestHop{.url = url,
                    .verb = verb,
                    .headerLines = kLines,
                    .withBody = true,
                    .followsRedirects = !noRedirect};
}

// A step other than kFollowed must leave the hop as it was. Another port or scheme already counts
// as another site: going from h:80 to h:81 leaves just the Accept line.
TEST(FollowRedirectTest, GoesWhereTheRequestAllows) {
  struct Case {
    const char* what;
    RequestHop hop;
    int status;
    std::string location;
    RedirectStep step;
    std::string verb;
    bool withBody;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"307 keeps the verb, body and lines within a site", Hop("http://h:80/a", "POST"), 307,
       "http://h:80/b", RedirectStep::kFollowed, "POST", true, kLines},
      {"a POST answered by 302 goes on as a GET", Hop("http://h:80/a", "POST"), 302,
       "http://h:80/b", RedirectStep::kFollowed, "GET", false, kLines},
      {"303 makes any request a GET", Hop("http://h:80/a", "PUT"), 303, "http://h:80/b",
       RedirectStep::kFollowed, "GET", false, kLines},
      {"credentials stay behind on another port",
       Hop("http://h:80/a", "GET"),
       301,
       "http://h:81/b",
       RedirectStep::kFollowed,
       "GET",
       true,
       {"Accept: */*"}},
      {"http may become https, still another site",
       Hop("http://h:80/a", "GET"),
       308,
       "https://h:443/b",
       RedirectStep::kFollowed,
       "GET",
       true,
       {"Accept: */*"}},
      {"never from https back to http", Hop("https://h:443/a", "GET"), 302, "http://h:80/b",
       RedirectStep::kDowngrade, "GET", true, kLines},
      {"only http and https", Hop("http://h:80/a", "GET"), 302, "ftp://h:21/b",
       RedirectStep::kNotHttp, "GET", true, kLines},
      {"a location that cannot be read", Hop("http://h:80/a", "GET"), 302, "nowhere",
       RedirectStep::kNotHttp, "GET", true, kLines},
      {"not a redirect", Hop("http://h:80/a", "GET"), 300, "http://h:80/b", RedirectStep::kFinal,
       "GET", true, kLines},
      {"a redirect without a target", Hop("http://h:80/a", "GET"), 302, "", RedirectStep::kFinal,
       "GET", true, kLines},
      {"refused by the request", Hop("http://h:80/a", "GET", true), 302, "http://h:80/b",
       RedirectStep::kFinal, "GET", true, kLines},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    // Kept before the call, since a followed redirect overwrites the hop's URL.
    const std::string from = c.hop.url;
    EXPECT_EQ(FollowRedirect(c.hop, c.status, c.location, OriginOfPlainUrl), c.step);
    EXPECT_EQ(c.hop.url, c.step == RedirectStep::kFollowed ? c.location : from);
    EXPECT_EQ(c.hop.verb, c.verb);
    EXPECT_EQ(c.hop.withBody, c.withBody);
    EXPECT_EQ(c.hop.headerLines, c.lines);
  }
}

TEST(FollowRedirectTest, StopsAfterTwentyRedirects) {
  // One hop goes through the whole loop, so that its redirects add up.
  RequestHop hop = Hop("http://h:80/0", "GET");
  for (int i = 1; i <= 20; ++i) {
    ASSERT_EQ(FollowRedirect(hop, 302, "http://h:80/" + std::to_string(i), OriginOfPlainUrl),
              RedirectStep::kFollowed);
  }
  // The 21st redirect is refused and the hop stays at the 20th target.
  EXPECT_EQ(FollowRedirect(hop, 302, "http://h:80/21", OriginOfPlainUrl), RedirectStep::kTooMany);
  EXPECT_EQ(hop.url, "http://h:80/20");
}

}  // namespace
}  // namespace quorvane
