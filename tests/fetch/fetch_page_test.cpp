/*
 * Runs FetchPage against a scripted client, so that both the request it builds and what it makes
 * of the reply can be checked without a network. On the way out FetchPage completes the caller's
 * header lines, picks the agent and adds a Cookie line; on the way back it gathers the Set-Cookie
 * items, merges them into the supplied cookies and passes on body and failure. A test fills the
 * fake's reply fields before the fetch and reads `carried` and `exchanges` after it.
 */
#include "fetch/fetch_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

// Records what the page fetch asks of the client and answers from a script.
class FakeHttpClient : public HttpClient {
 public:
  // Copies the request, so that it can be examined after FetchPage has returned. A second exchange
  // would overwrite `carried`, which is why the calls are counted too. The scripted body goes out
  // even when a failure is set, as with a reply cut short.
  PageReply Exchange(const ClientRequest& request) override {
    ++exchanges;
    carried = request;
    PageReply reply;
    reply.body = replyBody;
    reply.headers = replyHeaders;
    reply.failure = failure;
    return reply;
  }

  Bytes replyBody;
  Text replyHeaders = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n";
  PageFailure failure;

  int exchanges = 0;
  ClientRequest carried;
};

const Text kDefaultAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

TEST(FetchPageTest, DefaultGetSendsTheDefaultHeadersAndReturnsTheWholeBody) {
  FakeHttpClient client;
  client.replyBody = Bytes(2500, 'x');
  // A zero byte in the middle shows that the body is handled as bytes: read as zero-ended text, it
  // would stop after 1024 of its 2500 bytes.
  client.replyBody[1024] = 0;
  const Text url = "http://Resolver.Example/baidu/?url=https://pan.example/s/1Ab";

  const PageReply reply = FetchPage(client, {.url = url});

  EXPECT_EQ(reply.body, client.replyBody);
  EXPECT_EQ(reply.headers, client.replyHeaders);
  EXPECT_EQ(client.exchanges, 1);
  const ClientRequest& carried = client.carried;
  EXPECT_EQ(carried.agent, kDefaultAgent);
  // The URL reaches the client as the caller wrote it, with the capitals in its host.
  EXPECT_EQ(carried.url, url);
  EXPECT_EQ(carried.verb, "GET");
  // Cookies left unset are not the same as cookies given as an empty text: here the flag stays
  // off, while the next test passes "" and finds it on.
  EXPECT_FALSE(carried.noCookies);
  EXPECT_FALSE(carried.noRedirect);
  EXPECT_EQ(carried.bounds.maxBodyBytes, 0);
  EXPECT_EQ(carried.bounds.timeLimitMs, 0);
  // The order of the added lines is part of the check, and so is the missing line break after the
  // last one. The Referer is the requested URL itself.
  EXPECT_EQ(carried.headers, Concat("Accept: */*\r\nReferer: ", url,
                                    "\r\nAccept-Language: zh-cn"
                                    "\r\nContent-Type: application/x-www-form-urlencoded"));
  // No body at all, as distinct from an empty one.
  EXPECT_FALSE(carried.body.has_value());
}

TEST(FetchPageTest, OptionsSetTheRequestFlags) {
  FakeHttpClient client;
  (void)FetchPage(client, {.url = "HTTPS://host.example:8443/p",
                           .cookies = "",
                           .noRedirect = true,
                           .bounds = {.maxBodyBytes = 7, .timeLimitMs = 9}});
  EXPECT_EQ(client.carried.url, "HTTPS://host.example:8443/p");
  EXPECT_TRUE(client.carried.noCookies);
  EXPECT_TRUE(client.carried.noRedirect);
  EXPECT_EQ(client.carried.bounds.maxBodyBytes, 7);
  EXPECT_EQ(client.carried.bounds.timeLimitMs, 9);
}

// One set of caller's header lines, with the agent and the full header text that must reach the
// client.
struct HeaderCase {
  const char* what;
  Text headers;
  Text agent;
  Text completed;  // after the caller's lines; "R" stands for the Referer line
};

TEST(FetchPageTest, CompletesTheCallersHeadersAndPicksTheAgent) {
  const Text url = "http://h.example/";
  // The line break leads here, because the Referer always follows an Accept line in the texts
  // built from it.
  const Text referer = Concat("\r\nReferer: ", url);
  const Text tail = Concat(referer, "\r\nAccept-Language: zh-cn",
                           "\r\nContent-Type: application/x-www-form-urlencoded");
  const HeaderCase cases[] = {
      {"a lower-case accept line is not seen", "accept: text/html", kDefaultAgent,
       Concat("accept: text/html\r\nAccept: */*", tail)},
      {"a User-Agent line gives the agent and stays", "User-Agent: X", "X",
       Concat("User-Agent: X\r\nAccept: */*", tail)},
      {"a User-Agent line followed by another", "User-Agent:  Y 1 \r\nAccept: a", "Y 1",
       Concat("User-Agent:  Y 1 \r\nAccept: a", tail)},
      {"a last User-Agent line makes the agent the value of the whole text",
       "Accept: a\r\nUser-Agent: X", "a\r\nUser-Agent: X",
       Concat("Accept: a\r\nUser-Agent: X", tail)},
      {"another letter case takes the same road", "user-agent: Q\r\nX: 1", "Q\r\nX: 1",
       Concat("user-agent: Q\r\nX: 1\r\nAccept: */*", tail)},
      {"present lines are not added again",
       "Accept: a\r\nReferer: r\r\nAccept-Language: en\r\nContent-Type: text/plain", kDefaultAgent,
       "Accept: a\r\nReferer: r\r\nAccept-Language: en\r\nContent-Type: text/plain"},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHttpClient client;
    (void)FetchPage(client, {.url = url, .headers = c.headers});
    EXPECT_EQ(client.carried.agent, c.agent);
    EXPECT_EQ(client.carried.headers, c.completed);
  }
}

// A link pasted with the rest of a share message, and cookies from a reply, must not become
// header lines of their own.
TEST(FetchPageTest, TheUrlAndTheCookiesStayOnTheirLines) {
  // The URL carries a line break, two bytes beyond ASCII, a blank and a '#'. Each must be escaped
  // in the Referer, or the text after the break would start a header line.
  const Text url = "http://h.example/?url=https://pan.example/s/1Ab\r\n\xCC\xE1: ab#c";
  FakeHttpClient client;
  (void)FetchPage(client, {.url = url, .cookies = "a=1\r\nX-Evil: 1\x1b"});

  // In the cookies the control bytes turn into blanks one for one: the line break leaves two
  // before X-Evil, and the final \x1b leaves one at the end.
  const TextArray expected = {
      "Accept: */*",
      "Referer: http://h.example/?url=https://pan.example/s/1Ab%0D%0A%CC%E1:%20ab%23c",
      "Accept-Language: zh-cn", "Content-Type: application/x-www-form-urlencoded",
      "Cookie: a=1  X-Evil: 1 "};
  // Splitting at the line breaks proves the number of lines: one more break let through would give
  // a sixth element.
  EXPECT_EQ(SplitText(client.carried.headers, "\r\n"), expected);
}

TEST(FetchPageTest, SendsTheBodyItIsGiven) {
  FakeHttpClient post;
  (void)FetchPage(post, {.url = "http://h/", .verb = "POST", .body = TextToBytes("a=1&b=2")});
  EXPECT_EQ(post.carried.verb, "POST");
  EXPECT_EQ(post.carried.body, TextToBytes("a=1&b=2"));

  // Zero and 0xFF must arrive unchanged, which a body treated as text could not promise.
  FakeHttpClient bytes;
  (void)FetchPage(bytes, {.url = "http://h/", .verb = "POST", .body = Bytes{0, 1, 2, 0xFF}});
  EXPECT_EQ(bytes.carried.body, (Bytes{0, 1, 2, 0xFF}));

  // A body does not turn the request into a POST: the verb stays GET and the body is still
  // carried.
  FakeHttpClient getWithBody;
  (void)FetchPage(getWithBody, {.url = "http://h/", .body = TextToBytes("q")});
  EXPECT_EQ(getWithBody.carried.verb, "GET");
  EXPECT_EQ(getWithBody.carried.body, TextToBytes("q"));

  FakeHttpClient plainGet;
  (void)FetchPage(plainGet, {.url = "http://h/"});
  EXPECT_FALSE(plainGet.carried.body.has_value());
}

struct CookieCase {
  const char* what;
  Text replyHeaders;
  Text newCookies;
  Text responseHeaders;
};

// The items are joined with "; " and lose their attributes, so "a=1; Path=/" counts as a=1. The
// returned headers spell a lower-case set-cookie as Set-Cookie and are otherwise unchanged.
TEST(FetchPageTest, GathersTheReplysCookies) {
  const CookieCase cases[] = {
      {"both letter cases", "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/\r\nset-cookie: b=2\r\n",
       "a=1; b=2", "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/\r\nSet-Cookie: b=2\r\n"},
      {"a line with Set-Cookie and ; but no Set-Cookie: gives an empty item",
       "HTTP/1.1 200 OK\r\nX-Set-Cookie-Note; x\r\nSet-Cookie: c=3\r\n", "; c=3",
       "HTTP/1.1 200 OK\r\nX-Set-Cookie-Note; x\r\nSet-Cookie: c=3\r\n"},
      {"no cookies", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n", "",
       "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n"},
  };
  for (const CookieCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHttpClient client;
    client.replyHeaders = c.replyHeaders;
    const PageReply reply = FetchPage(client, {.url = "http://h/"});
    EXPECT_EQ(reply.cookies, c.newCookies);
    EXPECT_EQ(reply.headers, c.responseHeaders);
    // The merged text stays empty because these requests supplied no cookies, even where the reply
    // brought some.
    EXPECT_EQ(reply.mergedCookies, "");
  }
}

TEST(FetchPageTest, SuppliedCookiesAreSentAndMerged) {
  FakeHttpClient client;
  client.replyHeaders = "HTTP/1.1 200 OK\r\nSet-Cookie: b=3; Path=/\r\nSet-Cookie: c=4\r\n";
  const PageReply reply =
      FetchPage(client, {.url = "http://h/", .headers = "Cookie: mine=1", .cookies = "a=1; b=2"});
  // A Cookie line of the caller's own does not stop the supplied one.
  EXPECT_NE(FindText(client.carried.headers, "Cookie: mine=1\r\n"), -1);
  // The supplied cookies form the last line, after the defaults. The 18 characters are 2 for the
  // line break, 8 for "Cookie: " and 8 for the two items.
  EXPECT_EQ(TextRight(client.carried.headers, 18), "\r\nCookie: a=1; b=2");
  // The reply's b=3 replaces the supplied b=2, new items come first, and the untouched a=1
  // follows.
  EXPECT_EQ(reply.mergedCookies, "b=3; c=4; a=1");
  EXPECT_EQ(reply.cookies, "b=3; c=4");

  FakeHttpClient empty;
  empty.replyHeaders = "HTTP/1.1 200 OK\r\nSet-Cookie: s=1\r\n";
  // An empty cookie text sends no Cookie line, yet it still asks for a merge: the reply's s=1
  // comes back as the merged text.
  const PageReply none = FetchPage(empty, {.url = "http://h/", .cookies = ""});
  EXPECT_EQ(FindText(empty.carried.headers, "Cookie"), -1);
  EXPECT_TRUE(empty.carried.noCookies);
  EXPECT_EQ(none.mergedCookies, "s=1");
}

TEST(FetchPageTest, OversizedHeaderBlockLeavesNoHeadersAndNoCookies) {
  FakeHttpClient client;
  // The padding brings the block to exactly 5000 characters: 17 for the status line, 17 for the
  // cookie line, 3 for "X: ", 4961 blanks and 2 for the last line break.
  client.replyHeaders =
      Concat("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nX: ", Text(4961, ' '), "\r\n");
  ASSERT_EQ(TextLength(client.replyHeaders), 5000);
  PageReply reply = FetchPage(client, {.url = "http://h/"});
  EXPECT_EQ(reply.headers, "");
  EXPECT_EQ(reply.cookies, "");

  FakeHttpClient fits;
  // One character less is within the limit. The cut takes the final line feed, and the block still
  // comes back whole with its cookie.
  fits.replyHeaders = TextLeft(client.replyHeaders, 4999);
  reply = FetchPage(fits, {.url = "http://h/"});
  EXPECT_EQ(reply.headers, fits.replyHeaders);
  EXPECT_EQ(reply.cookies, "a=1");
}

TEST(FetchPageTest, AFailureComesBackWithWhatArrived) {
  FakeHttpClient client;
  client.replyBody = TextToBytes("par");
  client.failure = {.cause = OutcomeCode::kReplyBroken, .reason = "cut"};
  client.replyHeaders = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\n";
  const PageReply reply = FetchPage(client, {.url = "http://h/", .cookies = "b=2"});
  EXPECT_EQ(reply.body, TextToBytes("par"));
  EXPECT_EQ(reply.failure.cause, OutcomeCode::kReplyBroken);
  EXPECT_EQ(reply.failure.reason, "cut");
  // A failed exchange does not hold back the cookies: those in the headers that arrived are merged
  // as after a success.
  EXPECT_EQ(reply.mergedCookies, "a=1; b=2");
}

// Later colons belong to the value, so "a=b:c" survives. A text without a colon gives an empty
// value, just as a name with nothing after it does.
TEST(HeaderValueTest, TakesTheTrimmedTextAfterTheFirstColon) {
  EXPECT_EQ(HeaderValue("Content-Type:  text/html; a=b:c "), "text/html; a=b:c");
  EXPECT_EQ(HeaderValue("Name:"), "");
  EXPECT_EQ(HeaderValue("no colon"), "");
  EXPECT_EQ(HeaderValue(""), "");
}

}  // namespace
}  // namespace quorvane
