/*
 * Fetches pages from small scripted servers on loopback and checks both ends of each exchange: the
 * raw bytes a server recorded and the reply the caller got. A test first scripts the replies, then
 * calls FetchPage, then reads the server's recorded requests, which add up over the fetches of one
 * test. Whole requests are compared as text, so the order and spelling of header lines count as
 * behaviour. Later tests cover redirects, proxies, waiting and limits, and the last ones failures
 * for which no reply exists. Where Wine's WinHTTP behaves differently, a test skips or changes its
 * expectation.
 */
#include "support/adapters_under_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fetch/fetch_page.h"
#include "support/child_process.h"
#include "support/test_http_server.h"
#include "support/untrusted_tls_server.h"

namespace quorvane {
namespace {

using test::TestHttpServer;

// Expected in each request whose caller gives no User-Agent of its own; it must match the client's
// default byte for byte.
const std::string kAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// The port is part of the Host value because the test server does not listen on port 80. The same
// text is the target of a CONNECT.
std::string Host(const TestHttpServer& server) {
  return "127.0.0.1:" + std::to_string(server.port());
}

// Built from the range, not from a C string, so zero bytes in a body survive the comparison.
std::string BytesAsString(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The header lines that a fetch adds to an empty header text.
std::string DefaultLines(const std::string& url) {
  // User-Agent is not among these lines, so tests put it before them. The text ends its last line
  // but not the header block; a request without a body needs one more "\r\n" after it.
  return "Accept: */*\r\nReferer: " + url +
         "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded\r\n";
}

// GoogleTest builds a new fixture for each test, so neither cookies kept by the client nor
// recorded requests pass from one test to the next.
class PageClientTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running against a server that is not there.
  void SetUp() override { ASSERT_TRUE(server.started()); }

  TestHttpServer server;
  const std::unique_ptr<PageClientBase> client = MakePageClient();
};

TEST_F(PageClientTest, DefaultGetSendsExactlyTheRequestAndReturnsBodyAndHeaders) {
  // The length 9 is given because the literal alone would end at the zero byte, leaving "page".
  server.Script({{.headers = {{"X-Reply", "1"}}, .body = std::string("page\0body", 9)}});
  const std::string url = server.Url("/baidu/?url=https://pan.example/s/1Ab");
  const PageReply reply = FetchPage(*client, {.url = url});

  EXPECT_EQ(BytesAsString(reply.body), std::string("page\0body", 9));
  // The block ends after its last header line; the blank line that closes it on the wire is not
  // part of it. The scripted reply names no Content-Length, yet one arrives with it.
  EXPECT_EQ(reply.headers, "HTTP/1.1 200 OK\r\nX-Reply: 1\r\nContent-Length: 9\r\n");
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The address inside the query keeps its colon and slashes unencoded.
  EXPECT_EQ(requests[0], OnTheWire("GET /baidu/?url=https://pan.example/s/1Ab HTTP/1.1\r\nHost: " +
                                   Host(server) + "\r\nUser-Agent: " + kAgent + "\r\n" +
                                   DefaultLines(url) + "\r\n"));
}

TEST_F(PageClientTest, PostsTextAndBytes) {
  // One repeating reply answers all three requests below.
  server.Script({{.repeat = true, .body = "ok"}});
  const std::string url = server.Url("/form");
  EXPECT_EQ(
      BytesAsString(
          FetchPage(*client, {.url = url, .verb = "POST", .body = TextToBytes("a=1&b=\xB5")}).body),
      "ok");

  // Bytes with zeros, and large enough that libcurl would otherwise ask to expect a 100.
  Bytes binary(1100 * 1024, 0);
  // The body begins with a zero, so a client that took it for zero-terminated text would send
  // nothing. Its full length, 1100 × 1024 = 1126400, is expected as Content-Length.
  binary[1] = 0xFF;
  (void)FetchPage(*client, {.url = url, .verb = "POST", .body = binary});
  // A GET sends a body too when it has one.
  (void)FetchPage(*client, {.url = url, .body = TextToBytes("q=1")});

  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  const std::string head = "Host: " + Host(server) + "\r\nUser-Agent: " + kAgent + "\r\n";
  // Six ASCII characters and the single byte \xB5 make 7; converting the text to UTF-8 would have
  // made 8.
  EXPECT_EQ(requests[0], OnTheWire("POST /form HTTP/1.1\r\n" + head + DefaultLines(url) +
                                   "Content-Length: 7\r\n\r\na=1&b=\xB5"));
  EXPECT_EQ(requests[1], OnTheWire("POST /form HTTP/1.1\r\n" + head + DefaultLines(url) +
                                   "Content-Length: 1126400\r\n\r\n" + BytesAsString(binary)));
  EXPECT_EQ(requests[2], OnTheWire("GET /form HTTP/1.1\r\n" + head + DefaultLines(url) +
                                   "Content-Length: 3\r\n\r\nq=1"));
}

TEST_F(PageClientTest, CallersOwnAgentAndAcceptAreSentOnce) {
  server.Script({{}});
  const std::string url = server.Url("/h");
  (void)FetchPage(*client,
                  {.url = url, .headers = "User-Agent: Mine/1.0\r\nAccept: text/html\r\nX-Empty:"});
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The caller's lines come first and in their own order, then just the defaults the caller did
  // not give: Accept is left out, Referer and the others stay. X-Empty keeps its bare colon and
  // gets the line end it lacked.
  EXPECT_EQ(requests[0], OnTheWire("GET /h HTTP/1.1\r\nHost: " + Host(server) +
                                   "\r\nUser-Agent: Mine/1.0\r\nAccept: text/html\r\nX-Empty:\r\n"
                                   "Referer: " +
                                   url +
                                   "\r\nAccept-Language: zh-cn\r\n"
                                   "Content-Type: application/x-www-form-urlencoded\r\n\r\n"));
}

TEST_F(PageClientTest, NoLineOfTheCallersAddsALineOrAControlByte) {
  server.Script({{}});
  const std::string url = server.Url("/h");
  (void)FetchPage(
      *client,
      {.url = url, .headers = "User-Agent: UA\x07x\r\nX-A: 1\nInjected: 1\r\nX-B: b\x1b[31m\rc"});
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Only "\r\n" separates the caller's lines. A lone "\n" or "\r" and the control bytes \x07 and
  // \x1b each become one space, so "Injected: 1" stays inside the value of X-A.
  EXPECT_EQ(requests[0],
            OnTheWire("GET /h HTTP/1.1\r\nHost: " + Host(server) +
                      "\r\nUser-Agent: UA x\r\nX-A: 1 Injected: 1\r\nX-B: b [31m c\r\n" +
                      DefaultLines(url) + "\r\n"));
}

TEST_F(PageClientTest, PathBytesThatCannotStandInARequestLineAreEncoded) {
  server.Script({{}});
  (void)FetchPage(*client, {.url = server.Url("/a b/\xC4\xE3?u=x#frag")});
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The space becomes %20 and the two high bytes %C4%E3, one escape per byte. The "#" becomes %23,
  // so "frag" is sent as part of the query instead of being cut off as a fragment.
  EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")),
            "GET /a%20b/%C4%E3?u=x%23frag HTTP/1.1");
}

TEST_F(PageClientTest, GathersCookiesInBothLetterCases) {
  server.Script({{.headers = {{"Set-Cookie", "a=1; Path=/"}, {"set-cookie", "b=2"}}}});
  const PageReply reply = FetchPage(*client, {.url = server.Url("/")});
  // Attributes such as Path are dropped and the pairs joined in order of arrival. The header block
  // below keeps the attributes, but shows both names as Set-Cookie.
  EXPECT_EQ(reply.cookies, "a=1; b=2");
  EXPECT_EQ(reply.headers,
            "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/\r\nSet-Cookie: b=2\r\n"
            "Content-Length: 0\r\n");
}

TEST_F(PageClientTest, SuppliedCookiesReplaceTheSharedStore) {
  if (test::UnderWine())
    GTEST_SKIP() << "Wine's WinHTTP sends a cookie back only to the path that set it";
  // Each path is fetched once, in this order, so requests[0] to requests[4] below match these five
  // entries.
  server.Script({{.path = "/set", .headers = {{"Set-Cookie", "stored=1"}}},
                 {.path = "/plain"},
                 {.path = "/mine", .headers = {{"Set-Cookie", "b=3; Path=/"}}},
                 {.path = "/empty"},
                 {.path = "/after"}});
  // Without supplied cookies the client keeps what the server set and sends it back.
  (void)FetchPage(*client, {.url = server.Url("/set")});
  (void)FetchPage(*client, {.url = server.Url("/plain")});
  // The merged cookies are what the caller would send next time: its own, updated by the reply.
  const Text cookies =
      FetchPage(*client, {.url = server.Url("/mine"), .cookies = "a=1; b=2"}).mergedCookies;
  const Text empty = FetchPage(*client, {.url = server.Url("/empty"), .cookies = ""}).mergedCookies;
  // Nor does a reply to supplied cookies reach the store.
  (void)FetchPage(*client, {.url = server.Url("/after")});

  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].find("Cookie"), std::string::npos);
  EXPECT_NE(requests[1].find("\r\nCookie: stored=1\r\n"), std::string::npos);
  EXPECT_NE(requests[2].find("\r\nCookie: a=1; b=2\r\n"), std::string::npos);
  EXPECT_EQ(requests[2].find("stored"), std::string::npos);
  // This request supplied cookies as well, so the stored=1 that the client holds stays out of it.
  EXPECT_EQ(requests[3].find("Cookie"), std::string::npos);
  EXPECT_NE(requests[4].find("\r\nCookie: stored=1\r\n"), std::string::npos);
  // b=3 came with Path=/ and would match /after, so its absence shows that it was not stored.
  EXPECT_EQ(requests[4].find("b=3"), std::string::npos);
  // The reply's b=3 takes the place of the supplied b=2 and stands first; the untouched a=1
  // follows.
  EXPECT_EQ(cookies, "b=3; a=1");
  EXPECT_EQ(empty, "");
}

TEST_F(PageClientTest, RedirectsAreFollowedUnlessRefused) {
  // Both entries repeat because /from is fetched twice, once with redirects refused and once with
  // them followed.
  const std::vector<TestHttpServer::Reply> replies = {
      {.path = "/from",
       .repeat = true,
       .status = 302,
       .reason = "Found",
       .headers = {{"Location", "/to"}},
       .body = "moved"},
      {.path = "/to", .repeat = true, .body = "arrived"}};
  server.Script(replies);
  // With noRedirect the 302 itself is the reply, with its own body and headers, and /to is not
  // requested.
  PageReply reply = FetchPage(*client, {.url = server.Url("/from"), .noRedirect = true});
  EXPECT_EQ(BytesAsString(reply.body), "moved");
  EXPECT_EQ(TextLeft(reply.headers, 22), "HTTP/1.1 302 Found\r\nLo");
  EXPECT_EQ(server.Requests().size(), 1u);

  reply =
      FetchPage(*client, {.url = server.Url("/from"), .verb = "POST", .body = TextToBytes("x=1")});
  EXPECT_EQ(BytesAsString(reply.body), "arrived");
  // The block starts with the final status line, so the headers of the 302 passed on the way are
  // not in it.
  EXPECT_EQ(TextLeft(reply.headers, 17), "HTTP/1.1 200 OK\r\n");
  const std::vector<std::string> requests = server.Requests();
  // One request from the refused redirect and two from the followed one.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].substr(0, 22), "POST /from HTTP/1.1\r\nH");
  // A POST answered with 302 goes on as a GET without a body.
  EXPECT_EQ(requests[2].substr(0, 20), "GET /to HTTP/1.1\r\nHo");
  EXPECT_EQ(requests[2].find("Content-Length"), std::string::npos);
  // Ending in the blank line means that no body bytes follow the headers.
  EXPECT_EQ(requests[2].substr(requests[2].size() - 4), "\r\n\r\n");
}

TEST_F(PageClientTest, RedirectsLeaveOnlyForHttpAndNeverCarryCookiesAcross) {
  // A second server on the same address with another port, to be the place a redirect leaves for.
  TestHttpServer other;
  ASSERT_TRUE(other.started());
  other.Script({{.repeat = true, .body = "other"}});
  server.Script({{.path = "/away", .status = 302, .headers = {{"Location", other.Url("/x")}}},
                 {.path = "/file",
                  .status = 302,
                  .headers = {{"Location", "file:///etc/passwd"}},
                  .body = "not followed"},
                 {.path = "/ftp",
                  .status = 301,
                  .headers = {{"Location", "ftp://127.0.0.1/"}},
                  .body = "not followed"}});
  EXPECT_EQ(BytesAsString(FetchPage(*client, {.url = server.Url("/away"),
                                              .headers = "Authorization: Basic eDp5",
                                              .cookies = "secret=1"})
                              .body),
            "other");
  const std::vector<std::string> elsewhere = other.Requests();
  ASSERT_EQ(elsewhere.size(), 1u);
  // The two servers differ only in their port, so a new port alone has to be enough to drop the
  // caller's cookies and Authorization line. Referer still goes along.
  EXPECT_EQ(elsewhere[0].find("secret"), std::string::npos);
  EXPECT_EQ(elsewhere[0].find("Authorization"), std::string::npos);
  EXPECT_NE(elsewhere[0].find("\r\nReferer: "), std::string::npos);

  // A redirect to a scheme other than http or https is not followed: the redirecting reply is
  // returned as it stands, as if it were the final one.
  EXPECT_EQ(BytesAsString(FetchPage(*client, {.url = server.Url("/file")}).body), "not followed");
  EXPECT_EQ(BytesAsString(FetchPage(*client, {.url = server.Url("/ftp")}).body), "not followed");
  EXPECT_EQ(server.Requests().size(), 3u);
}

TEST_F(PageClientTest, PlainUrlGoesThroughTheProxy) {
  TestHttpServer proxy({.proxy = true});
  ASSERT_TRUE(proxy.started());
  server.Script({{.body = "through"}});
  const std::string url = server.Url("/via?x=1");
  // Only plain addresses get a proxy here; the https entry is left empty.
  const std::unique_ptr<PageClientBase> proxied = MakePageClient(
      {}, {.http = ProxyHost() + ":" + std::to_string(proxy.port()), .https = {}, .noProxy = {}});
  EXPECT_EQ(BytesAsString(FetchPage(*proxied, {.url = url}).body), "through");
  const std::vector<std::string> viaProxy = proxy.Requests();
  ASSERT_EQ(viaProxy.size(), 1u);
  // A proxy is sent the full address in the request line, where a server gets just path and query.
  // Host still names the target server, not the proxy.
  EXPECT_EQ(viaProxy[0],
            OnTheWire("GET " + url + " HTTP/1.1\r\nHost: " + Host(server) +
                      "\r\nUser-Agent: " + kAgent + "\r\n" + DefaultLines(url) + "\r\n"));
  // The server saw the request too, so the body came through the proxy and not from it.
  ASSERT_EQ(server.Requests().size(), 1u);
}

TEST_F(PageClientTest, ProxyForPlainUrlsIsNotUsedAfterARedirectToHttps) {
  TestHttpServer proxy({.proxy = true});
  ASSERT_TRUE(proxy.started());
  // Plays the https server: it records the TLS greeting, then gives up on the connection.
  TestHttpServer secure;
  ASSERT_TRUE(secure.started());
  const std::string secureUrl = "https://127.0.0.1:" + std::to_string(secure.port()) + "/";
  // The redirect changes the scheme, so the choice of proxy has to be made again for the second
  // address.
  server.Script({{.status = 302, .headers = {{"Location", secureUrl}}}});
  const std::unique_ptr<PageClientBase> proxied = MakePageClient(
      {}, {.http = ProxyHost() + ":" + std::to_string(proxy.port()), .https = {}, .noProxy = {}});
  (void)FetchPage(*proxied, {.url = server.Url("/start")});
  // This count is what rules out the proxy: a tunnel to the https address would have shown up here
  // as a second request, a CONNECT.
  ASSERT_EQ(proxy.Requests().size(), 1u);
  const std::vector<std::string> greetings = secure.Requests();
  ASSERT_EQ(greetings.size(), 1u);
  EXPECT_EQ(greetings[0][0], '\x16');  // a TLS handshake record, straight from the client
}

TEST_F(PageClientTest, SecureUrlTunnelsThroughTheProxy) {
  TestHttpServer proxy({.proxy = true});
  ASSERT_TRUE(proxy.started());
  // Refusing the tunnel is enough for this test, which needs to see only how the client asks for
  // one.
  proxy.Script({{.method = "CONNECT", .status = 403, .reason = "Forbidden"}});
  const std::string secureUrl = "https://127.0.0.1:" + std::to_string(server.port()) + "/s";
  const std::unique_ptr<PageClientBase> proxied = MakePageClient(
      {}, {.http = {}, .https = ProxyHost() + ":" + std::to_string(proxy.port()), .noProxy = {}});
  EXPECT_TRUE(FetchPage(*proxied, {.url = secureUrl}).body.empty());
  const std::vector<std::string> viaProxy = proxy.Requests();
  // Wine's WinHTTP starts its TLS handshake even in a tunnel the proxy refused; the proxy takes
  // that for a second request, and the server still gets nothing.
  ASSERT_EQ(viaProxy.size(), test::UnderWine() ? 2u : 1u);
  // CONNECT names host and port alone, without scheme or path.
  EXPECT_EQ(viaProxy[0].substr(0, viaProxy[0].find("\r\n")),
            "CONNECT " + Host(server) + " HTTP/1.1");
  // A refused tunnel must not make the client fall back to a direct connection.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(PageClientTest, HeaderBlockMustFitWithItsTerminatingZero) {
  if (test::UnderWine()) GTEST_SKIP() << "Wine's WinHTTP cuts a header line short at about 1.5 KB";
  // 60 bytes besides the padding: 4939 make a block of 4999 bytes, 4940 one of 5000.
  const std::string start = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nSet-Cookie: a=1;x\r\nX: ";
  // Raw replies spell out their own status line and headers, so the size of the block is known to
  // the byte.
  server.Script({{.raw = start + std::string(4939, 'p') + "\r\n\r\nok"},
                 {.raw = start + std::string(4940, 'p') + "\r\n\r\nok"}});
  PageReply reply = FetchPage(*client, {.url = server.Url("/")});
  EXPECT_EQ(BytesAsString(reply.body), "ok");
  // 4999 bytes and the terminating zero fill 5000, the most that fits.
  EXPECT_EQ(TextLength(reply.headers), 4999);
  EXPECT_EQ(reply.cookies, "a=1");

  reply = FetchPage(*client, {.url = server.Url("/")});
  EXPECT_EQ(BytesAsString(reply.body), "ok");
  // One byte more and the whole block is withheld, not cut short. The cookies go with it, though
  // Set-Cookie stood near its start; the body still arrives.
  EXPECT_EQ(reply.headers, "");
  EXPECT_EQ(reply.cookies, "");
}

TEST_F(PageClientTest, WaitingCallsBackWhileTheReplyIsSlow) {
  int calls = 0;
  // The callback refers to the counter, which is declared before the client and so outlives it.
  const std::unique_ptr<PageClientBase> waiting = MakePageClient([&calls] { ++calls; });
  server.Script({{.body = "late", .delayMs = 1000}});
  EXPECT_EQ(BytesAsString(FetchPage(*waiting, {.url = server.Url("/")}).body), "late");
  // About 20 calls; the bound leaves room for a busy machine.
  EXPECT_GE(calls, 5);
}

// A request abandoned while it waits ends at once without reply (no part of the body, no
// headers), and the client serves the next request as usual.
TEST_F(PageClientTest, AbandonedRequestEndsAtOnceWithoutReply) {
  // The callback needs the client that it is itself passed to, so it reaches it through this
  // pointer, set once the client exists. It clears the pointer after the first call, which leaves
  // the second request below undisturbed.
  PageClientBase* abandoning = nullptr;
  const std::unique_ptr<PageClientBase> waiting = MakePageClient([&abandoning] {
    if (abandoning != nullptr) {
      abandoning->Abandon();
      abandoning = nullptr;
    }
  });
  abandoning = waiting.get();
  // Status line, Content-Length line and blank line take 17 + 20 + 2 = 39 bytes, so the stall
  // comes after the first body byte. Headers and one "0" are then already on their way, and must
  // still not be reported.
  server.Script(
      {{.body = "0123456789", .stallAfterBytes = 40, .stallMs = 30000}, {.body = "next"}});
  const auto start = std::chrono::steady_clock::now();
  const PageReply reply = FetchPage(*waiting, {.url = server.Url("/")});
  EXPECT_EQ(BytesAsString(reply.body), "");
  // The stall lasts 30 seconds, so a client that waited it out would miss this bound.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(reply.headers, "");
  EXPECT_EQ(reply.failure.cause, OutcomeCode::kAborted);
  EXPECT_EQ(BytesAsString(FetchPage(*waiting, {.url = server.Url("/")}).body), "next");
}

TEST_F(PageClientTest, ADroppedConnectionGivesWhatArrived) {
  // The headers take 39 bytes, which leaves 43 - 39 = 4 bytes of body before the drop.
  server.Script({{.body = "0123456789", .dropAfterBytes = 43}});
  const PageReply reply = FetchPage(*client, {.url = server.Url("/")});
  EXPECT_EQ(BytesAsString(reply.body), "0123");
  // Unlike an abandoned request, a broken one keeps its headers and partial body; only the
  // failure's cause tells it from a complete reply.
  EXPECT_EQ(reply.headers, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n");
  EXPECT_EQ(reply.failure.cause, OutcomeCode::kReplyBroken);
}

// One row: the scripted replies and the bounds of the request, then the body size and failure
// reason expected from them.
struct BoundsCase {
  const char* what;
  std::vector<TestHttpServer::Reply> replies;
  ReplyBounds bounds;
  std::size_t bodySize;
  std::string reason;  // empty: the request succeeds
};

TEST_F(PageClientTest, AReplyBeyondItsBoundsIsNoReply) {
  // The size bound is inclusive: 1000 bytes pass, and 1001 give an empty body, not the first 1000.
  // The trickling reply pauses 1000 ms between bytes, less than its 1500 ms limit, so only a limit
  // on the whole reply can stop it. In the last row each delay of 700 ms fits into 1000 ms, but
  // the two together make 1400.
  const BoundsCase cases[] = {
      {"a body of the largest size arrives", {{.padTo = 1000}}, {.maxBodyBytes = 1000}, 1000, ""},
      {"one byte more",
       {{.padTo = 1001}},
       {.maxBodyBytes = 1000},
       0,
       "the reply's body is larger than 1000 bytes"},
      {"without bounds a large body arrives", {{.padTo = 2 << 20}}, {}, 2 << 20, ""},
      {"a reply that trickles one byte a second",
       {{.body = "0123456789", .chunkSize = 1, .chunkDelayMs = 1000}},
       {.timeLimitMs = 1500},
       0,
       "the reply was not complete within 1500 ms"},
      {"the time covers every redirect",
       {{.path = "/", .status = 302, .headers = {{"Location", "/next"}}, .delayMs = 700},
        {.path = "/next", .body = "late", .delayMs = 700}},
       {.timeLimitMs = 1000},
       0,
       "the reply was not complete within 1000 ms"},
  };
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one client, so a request stopped by its bounds must leave it fit for the next
    // row.
    server.Script(c.replies);
    const PageReply reply = FetchPage(*client, {.url = server.Url("/"), .bounds = c.bounds});
    EXPECT_EQ(reply.body.size(), c.bodySize);
    EXPECT_EQ(reply.failure.reason, c.reason);
    // Headers are expected just when the request succeeds; a reply beyond its bounds loses them
    // along with its body.
    EXPECT_EQ(reply.headers.empty(), !c.reason.empty());
  }
}

TEST(FetchFailureTest, UnreachableServersGiveNothing) {
  const std::unique_ptr<PageClientBase> client = MakePageClient();
  const std::string closedPort =
      "http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/";
  // The first address leads to a port without a listener; the second uses the reserved domain
  // .invalid, which does not resolve. They tell a refused connection from a failed name lookup.
  const struct {
    std::string url;
    OutcomeCode cause;
  } cases[] = {{closedPort, OutcomeCode::kCannotConnect},
               {"http://no-such-host.invalid/", OutcomeCode::kHostNotFound}};
  for (const auto& [url, cause] : cases) {
    SCOPED_TRACE(url);
    const PageReply reply = FetchPage(*client, {.url = url, .cookies = "a = 1"});
    EXPECT_TRUE(reply.body.empty());
    // No reply means no header block.
    EXPECT_EQ(reply.headers, "");
    // The caller's cookies come back even without a reply, tidied from "a = 1" to "a=1".
    EXPECT_EQ(reply.mergedCookies, "a=1");
    EXPECT_NE(reply.failure.reason, "");
    EXPECT_EQ(reply.failure.cause, cause);
  }
}

// The certificate names the host rightly but is signed by nobody the system trusts.
TEST(FetchFailureTest, UntrustedCertificateGivesNothing) {
  test::UntrustedTlsServer server("page.html", "secret");
  ASSERT_TRUE(server.ready()) << server.ErrorLog();
  const std::unique_ptr<PageClientBase> client = MakePageClient();
  const PageReply reply = FetchPage(*client, {.url = server.Url("page.html")});
  EXPECT_TRUE(reply.body.empty());
  EXPECT_EQ(reply.headers, "");
  EXPECT_EQ(reply.failure.cause, OutcomeCode::kTlsFailed);
  // An empty access log shows that the connection failed during the handshake, before a request
  // was sent.
  EXPECT_TRUE(server.AccessLogLines().empty());
}

TEST(FetchFailureTest, UnusableUrlsLeaveEveryParameter) {
  const std::unique_ptr<PageClientBase> client = MakePageClient();
  // In turn: a query directly after the host, a space in the host, a port above 65535, and no host
  // at all.
  for (const std::string& url :
       {std::string("http://host.example?q=1"), std::string("http://bad host/"),
        std::string("http://127.0.0.1:99999/"), std::string("http:///nothing")}) {
    SCOPED_TRACE(url);
    const PageReply reply = FetchPage(*client, {.url = url, .headers = "X: 1"});
    EXPECT_TRUE(reply.body.empty());
    EXPECT_EQ(reply.headers, "");
    // Such an address counts as unusable rather than unreachable, so the cause is neither
    // kHostNotFound nor kCannotConnect.
    EXPECT_EQ(reply.failure.cause, OutcomeCode::kUnsupportedAddress);
    EXPECT_EQ(reply.failure.reason, "the address names no usable host and port");
  }
}

}  // namespace
}  // namespace quorvane
