#include "support/adapters_under_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "download/request_state.h"
#include "support/child_process.h"
#include "support/test_http_server.h"
#include "support/untrusted_tls_server.h"
#include "support/whole_file.h"

namespace quorvane {
namespace {

using std::chrono::steady_clock;
using test::TestHttpServer;

// An empty value removes the variable.
void SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  if (value.empty()) {
    unsetenv(name);
  } else {
    setenv(name, value.c_str(), 1);
  }
#endif
}

std::string AsString(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string BodyOf(HttpRequest& request) {
  Bytes body;
  request.TakeResponseBody(body);
  return AsString(body);
}

// The request the transfer loop makes, with `extra` headers after its own.
void SendRangeRequest(HttpRequest& request, const std::string& url, const Text& referrer,
                      const Text& range, const std::vector<std::pair<Text, Text>>& extra = {}) {
  request.Open("GET", url, true);
  request.SetRequestHeader("Referer", referrer);
  request.SetRequestHeader("Accept", "*/*");
  request.SetRequestHeader("User-Agent", "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)");
  request.SetRequestHeader("Range", range);
  request.SetRequestHeader("Content-Type", "application/octet-stream");
  request.SetRequestHeader("Pragma", "no-cache");
  request.SetRequestHeader("Cache-Control", "no-cache");
  for (const auto& [name, value] : extra) request.SetRequestHeader(name, value);
  request.Send();
}

// Waits as the transfer loop does, in steps far longer than any reply here takes, so that a
// wait that does not return on completion shows as a slow test rather than passing.
steady_clock::duration WaitUntilComplete(HttpRequest& request) {
  const auto start = steady_clock::now();
  while (request.ReadyState() != HttpRequest::kReadyStateComplete &&
         steady_clock::now() - start < std::chrono::seconds(20)) {
    request.WaitForResponse(10000);
  }
  return steady_clock::now() - start;
}

class RequestObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.started()); }

  TestHttpServer server;
};

TEST_F(RequestObjectTest, SendsExactlyTheHeadersSetAndReadsTheReply) {
  server.Script(
      {{.status = 206,
        .reason = "Partial Content",
        .headers = {{"Content-Range", "bytes 0-4/10"}, {"X-Twice", "a"}, {"x-twice", "b"}},
        .body = std::string("ab\0cd", 5)}});
  const std::shared_ptr<HttpRequest> made = MakeRequestObject();
  HttpRequest& request = *made;
  // An empty value is still sent; a value with a line break stays on its line.
  SendRangeRequest(request, server.Url("/file.bin"), "", "bytes=0-4",
                   {{"X-Injected", "1\r\nEvil: 1"}});

  EXPECT_LT(WaitUntilComplete(request), std::chrono::seconds(5));
  EXPECT_EQ(request.Status(), 206);
  EXPECT_EQ(request.StatusText(), "Partial Content");
  EXPECT_EQ(BodyOf(request), std::string("ab\0cd", 5));
  EXPECT_EQ(request.GetResponseHeader("content-range"), "bytes 0-4/10");
  EXPECT_EQ(request.GetResponseHeader("X-Twice"), "a, b");
  EXPECT_EQ(request.GetResponseHeader("Content-Encoding"), "");
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], OnTheWire("GET /file.bin HTTP/1.1\r\n"
                                   "Host: 127.0.0.1:" +
                                   std::to_string(server.port()) +
                                   "\r\n"
                                   "Referer:\r\n"
                                   "Accept: */*\r\n"
                                   "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
                                   "Range: bytes=0-4\r\n"
                                   "Content-Type: application/octet-stream\r\n"
                                   "Pragma: no-cache\r\n"
                                   "Cache-Control: no-cache\r\n"
                                   "X-Injected: 1  Evil: 1\r\n"
                                   "\r\n"));
}

TEST_F(RequestObjectTest, AReferrerWithALineBreakIsSentEncoded) {
  server.Script({{.status = 206, .headers = {{"Content-Range", "bytes 0-0/1"}}, .body = "x"}});
  const std::shared_ptr<HttpRequest> made = MakeRequestObject();
  HttpRequest& request = *made;
  SendRangeRequest(request, server.Url("/f"), "http://h/s/1\r\n\xCC\xE1: ab\x1b", "bytes=0-0");
  WaitUntilComplete(request);

  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("\r\nReferer: http://h/s/1%0D%0A%CC%E1:%20ab%1B\r\nAccept: */*\r\n"),
            std::string::npos)
      << requests[0];
}

TEST_F(RequestObjectTest, FollowsRedirectsAndReportsTheFinalReply) {
  server.Script({{.path = "/moved",
                  .status = 302,
                  .reason = "Found",
                  .headers = {{"Location", "/file.bin"}, {"Content-Range", "bytes 9-9/9"}}},
                 {.path = "/file.bin", .status = 404, .reason = "Not Found", .body = "gone"}});
  const std::shared_ptr<HttpRequest> made = MakeRequestObject();
  HttpRequest& request = *made;
  SendRangeRequest(request, server.Url("/moved"), "http://example.test/", "bytes=0-9");
  WaitUntilComplete(request);

  EXPECT_EQ(request.Status(), 404);
  EXPECT_EQ(request.StatusText(), "Not Found");
  EXPECT_EQ(BodyOf(request), "gone");
  EXPECT_EQ(request.GetResponseHeader("Content-Range"), "");
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_NE(server.Requests()[1].find("Referer: http://example.test/\r\n"), std::string::npos);
}

// Redirects follow the page clients' rule: every relative form of Location is resolved against
// the address it came from, and the 21st redirect is not followed: its reply is the final one.
TEST_F(RequestObjectTest, FollowsTwentyRedirectsOfEveryFormAndNotTheTwentyFirst) {
  // Each Location, and the target it must lead to from the one before; round and round.
  const std::vector<std::pair<std::string, std::string>> hops = {
      {"1", "/a/b/1"},
      {"../c/2", "/a/c/2"},
      {"/a/b/3", "/a/b/3"},
      {"?q=4", "/a/b/3?q=4"},
      {"./5#fragment", "/a/b/5"},
      {"//127.0.0.1:" + std::to_string(server.port()) + "/6", "/6"},
      {server.Url("/a/b/0"), "/a/b/0"},
  };
  for (const int redirects : {20, 21}) {
    SCOPED_TRACE(redirects);
    std::vector<TestHttpServer::Reply> replies;
    std::string path = "/a/b/0";
    for (int i = 0; i < redirects; ++i) {
      const auto& [location, target] = hops[static_cast<std::size_t>(i) % hops.size()];
      replies.push_back({.path = path,
                         .status = i % 2 == 0 ? 302 : 307,
                         .reason = "Moved",
                         .headers = {{"Location", location}}});
      path = target;
    }
    replies.push_back({.path = path,
                       .status = 206,
                       .reason = "Partial Content",
                       .headers = {{"Content-Range", "bytes 0-1/2"}},
                       .body = "ab"});
    server.Script(replies);
    const std::size_t before = server.Requests().size();
    const std::shared_ptr<HttpRequest> made = MakeRequestObject();
    HttpRequest& request = *made;
    SendRangeRequest(request, server.Url("/a/b/0"), "", "bytes=0-1");
    WaitUntilComplete(request);

    EXPECT_EQ(request.Failure(), RequestFailure::kNone);
    EXPECT_EQ(server.Requests().size() - before, 21u);
    EXPECT_EQ(request.Status(), redirects == 20 ? 206 : 302);
    EXPECT_EQ(BodyOf(request), redirects == 20 ? "ab" : "");
  }
}

// A transfer that fails ends at once as complete with status 0 and nothing but its cause, so
// that the caller does not wait out its time-out, never takes part of a reply for the whole,
// and can tell the user why.
TEST_F(RequestObjectTest, FailedTransfersCompleteWithStatusZeroAndTheirCause) {
  const std::string ranged = "bytes=0-999";
  const std::string port = std::to_string(server.port());
  struct Case {
    std::string name;
    std::string url;
    std::vector<TestHttpServer::Reply> replies;
    RequestFailure failure;
  };
  const std::vector<Case> cases = {
      {"nothing listens",
       "http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/f",
       {},
       RequestFailure::kCannotConnect},
      // A name that never resolves, whatever the network.
      {"unknown host", "http://quorvane-test.invalid/f", {}, RequestFailure::kHostNotFound},
      // The plain server takes the handshake for a broken request and closes the connection.
      {"no TLS on the other side",
       "https://127.0.0.1:" + port + "/f",
       {},
       RequestFailure::kTlsFailed},
      {"connection dropped in the body",
       server.Url("/f"),
       {{.status = 206,
         .headers = {{"Content-Range", "bytes 0-999/1000"}},
         .body = std::string(1000, 'x'),
         .dropAfterBytes = 500}},
       RequestFailure::kReplyBroken},
      {"connection closed without a reply",
       server.Url("/f"),
       {{.dropAfterBytes = 0}},
       RequestFailure::kReplyBroken},
      {"not http", "ftp://127.0.0.1:" + port + "/f", {}, RequestFailure::kUnsupportedAddress},
      // libcurl would guess http for these.
      {"no scheme", "127.0.0.1:" + port + "/f", {}, RequestFailure::kUnsupportedAddress},
      {"empty", "", {}, RequestFailure::kUnsupportedAddress},
      {"redirect to another scheme",
       server.Url("/f"),
       {{.status = 302, .headers = {{"Location", "file:///etc/passwd"}}}},
       RequestFailure::kUnsupportedAddress},
  };
  const std::shared_ptr<HttpRequest> made = MakeRequestObject();
  HttpRequest& request = *made;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Script(c.replies);
    SendRangeRequest(request, c.url, "", ranged);
    EXPECT_LT(WaitUntilComplete(request), std::chrono::seconds(5));
    EXPECT_EQ(request.ReadyState(), HttpRequest::kReadyStateComplete);
    EXPECT_EQ(request.Status(), 0);
    EXPECT_EQ(request.StatusText(), "");
    EXPECT_TRUE(BodyOf(request).empty());
    EXPECT_EQ(request.GetResponseHeader("Content-Range"), "");
    EXPECT_EQ(request.Failure(), c.failure);
  }
  // The same object still serves a good request afterwards.
  server.Script({{.body = "fine"}});
  SendRangeRequest(request, server.Url("/f"), "", ranged);
  WaitUntilComplete(request);
  EXPECT_EQ(request.Failure(), RequestFailure::kNone);
  EXPECT_EQ(request.Status(), 200);
  EXPECT_EQ(BodyOf(request), "fine");
}

// Memory stays bounded by the range asked for; the status still reaches the caller, and a 206
// with no body cannot pass for the range.
TEST_F(RequestObjectTest, BodyFarBeyondTheRangeIsDroppedButTheStatusKept) {
  const std::string bigBody(1000 + RequestState::kBodySlack + 1, 'x');
  struct Case {
    int status;
    std::string reason;
  };
  const std::shared_ptr<HttpRequest> made = MakeRequestObject();
  HttpRequest& request = *made;
  for (const Case& c : {Case{404, "Not Found"}, Case{206, "Partial Content"}}) {
    SCOPED_TRACE(c.status);
    server.Script({{.status = c.status, .reason = c.reason, .body = bigBody}});
    SendRangeRequest(request, server.Url("/f"), "", "bytes=0-999");
    EXPECT_LT(WaitUntilComplete(request), std::chrono::seconds(5));
    EXPECT_EQ(request.ReadyState(), HttpRequest::kReadyStateComplete);
    EXPECT_EQ(request.Status(), c.status);
    EXPECT_EQ(request.StatusText(), c.reason);
    EXPECT_TRUE(BodyOf(request).empty());
  }
}

// Collects what it is given, up to `capacity` bytes in all.
class CollectingSink : public ReplyBodySink {
 public:
  explicit CollectingSink(std::size_t capacity) : capacity_(capacity) {}
  bool Take(const std::uint8_t* bytes, std::size_t count) override {
    if (taken.size() + count > capacity_) return false;
    taken.append(bytes, bytes + count);
    return true;
  }
  std::string taken;

 private:
  std::size_t capacity_;
};

// With a sink, the body of a 206 goes there and counts as received, and none stays in memory;
// a redirect's body or an error page stays in memory. A sink that refuses ends the request with
// its status and no body.
TEST_F(RequestObjectTest, ARangeBodyGoesToTheSinkAndAnyOtherStaysInMemory) {
  const std::string range(100000, 'r');
  server.Script({{.path = "/moved",
                  .status = 302,
                  .reason = "Found",
                  .headers = {{"Location", "/file.bin"}},
                  .body = "moved"},
                 {.path = "/file.bin",
                  .status = 206,
                  .reason = "Partial Content",
                  .headers = {{"Content-Range", "bytes 0-99999/100000"}},
                  .body = range},
                 {.path = "/busy", .status = 503, .reason = "Service Unavailable", .body = "busy"},
                 {.path = "/longer",
                  .status = 206,
                  .reason = "Partial Content",
                  .headers = {{"Content-Range", "bytes 0-9/10"}},
                  .body = "0123456789"}});
  const std::shared_ptr<HttpRequest> made = MakeRequestObject();
  HttpRequest& request = *made;

  auto sink = std::make_shared<CollectingSink>(range.size());
  request.SetBodySink(sink);
  SendRangeRequest(request, server.Url("/moved"), "", "bytes=0-99999");
  WaitUntilComplete(request);
  EXPECT_EQ(request.Status(), 206);
  EXPECT_EQ(request.BytesReceived(), 100000);
  EXPECT_TRUE(BodyOf(request).empty());
  EXPECT_TRUE(sink->taken == range);

  SendRangeRequest(request, server.Url("/busy"), "", "bytes=0-99999");
  WaitUntilComplete(request);
  EXPECT_EQ(request.Status(), 503);
  EXPECT_EQ(BodyOf(request), "busy");
  EXPECT_EQ(sink->taken.size(), range.size());

  sink = std::make_shared<CollectingSink>(5);
  request.SetBodySink(sink);
  SendRangeRequest(request, server.Url("/longer"), "", "bytes=0-4");
  EXPECT_LT(WaitUntilComplete(request), std::chrono::seconds(5));
  EXPECT_EQ(request.Status(), 206);
  EXPECT_EQ(request.StatusText(), "Partial Content");
  EXPECT_TRUE(BodyOf(request).empty());
  EXPECT_LE(sink->taken.size(), 5u);
}

TEST_F(RequestObjectTest, StalledReplyWaitsInBoundedStepsAndAbortsCleanly) {
  server.Script({{.status = 206,
                  .headers = {{"Content-Range", "bytes 0-9/10"}},
                  .body = "0123456789",
                  .stallAfterBytes = 60,
                  .stallMs = 20000},
                 {.status = 206,
                  .reason = "Partial Content",
                  .headers = {{"Content-Range", "bytes 0-9/10"}},
                  .body = "abcdefghij"}});
  int calls = 0;
  const std::shared_ptr<HttpRequest> made = MakeRequestObject([&] { ++calls; });
  HttpRequest& request = *made;
  SendRangeRequest(request, server.Url("/f"), "", "bytes=0-9");

  const auto start = steady_clock::now();
  request.WaitForResponse(400);
  const auto waited = steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(400));
  EXPECT_LT(waited, std::chrono::seconds(3));
  // The window-keeping routine runs while the reply stalls.
  EXPECT_GE(calls, 3);
  EXPECT_NE(request.ReadyState(), HttpRequest::kReadyStateComplete);

  request.Abort();
  EXPECT_EQ(request.ReadyState(), 0);
  EXPECT_EQ(request.Status(), 0);
  EXPECT_TRUE(BodyOf(request).empty());

  // Nothing of the stalled reply leaks into the next request.
  SendRangeRequest(request, server.Url("/f"), "", "bytes=0-9");
  WaitUntilComplete(request);
  EXPECT_EQ(request.Status(), 206);
  EXPECT_EQ(request.StatusText(), "Partial Content");
  EXPECT_EQ(BodyOf(request), "abcdefghij");
}

// Storage handed over for a body is what the next reply arrives in: a range costs no allocation,
// and no page of a large body is given back and faulted in again.
TEST_F(RequestObjectTest, TheNextReplyArrivesInTheStorageHandedOver) {
  server.Script({{.status = 206, .headers = {{"Content-Range", "bytes 0-4/10"}}, .body = "01234"},
                 {.status = 206, .headers = {{"Content-Range", "bytes 5-9/10"}}, .body = "56789"}});
  const std::shared_ptr<HttpRequest> made = MakeRequestObject();
  HttpRequest& request = *made;
  Bytes handed;
  // Room for the range and the slack a body may take beyond it, as a spent range's storage has.
  handed.reserve(RequestState::kBodySlack + 4096);
  const std::uint8_t* const storage = handed.data();

  SendRangeRequest(request, server.Url("/f"), "", "bytes=0-4");
  WaitUntilComplete(request);
  request.TakeResponseBody(handed);
  EXPECT_EQ(AsString(handed), "01234");
  SendRangeRequest(request, server.Url("/f"), "", "bytes=5-9");
  WaitUntilComplete(request);
  Bytes second;
  request.TakeResponseBody(second);
  EXPECT_EQ(AsString(second), "56789");
  EXPECT_EQ(second.data(), storage);
}

// A reply that breaks off keeps what it brought, for the caller to judge: its status line,
// headers and the body bytes that came. Bytes are counted as they arrive, so that a stalled
// reply shows as one.
TEST_F(RequestObjectTest, AReplyCutOrStalledShowsWhatItBrought) {
  const std::string head =
      "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-999/1000\r\n"
      "Content-Length: 1000\r\n\r\n";
  std::string body;
  for (int i = 0; i < 1000; ++i) body += static_cast<char>('a' + i % 26);
  server.Script({{.raw = head + body, .dropAfterBytes = static_cast<int>(head.size()) + 300},
                 {.raw = head + body,
                  .stallAfterBytes = static_cast<int>(head.size()) + 200,
                  .stallMs = 20000}});
  const std::shared_ptr<HttpRequest> made = MakeRequestObject();
  HttpRequest& request = *made;

  SendRangeRequest(request, server.Url("/f"), "", "bytes=0-999");
  WaitUntilComplete(request);
  EXPECT_EQ(request.Failure(), RequestFailure::kReplyBroken);
  EXPECT_EQ(request.Status(), 0);
  EXPECT_TRUE(BodyOf(request).empty());
  const ReplySoFar cut = request.PartialReply();
  EXPECT_EQ(cut.status, 206);
  EXPECT_EQ(cut.statusText, "Partial Content");
  EXPECT_EQ(cut.Header("content-range"), "bytes 0-999/1000");
  EXPECT_EQ(AsString(cut.body), body.substr(0, 300));

  SendRangeRequest(request, server.Url("/f"), "", "bytes=0-999");
  EXPECT_EQ(request.PartialReply().status, 0);
  const auto deadline = steady_clock::now() + std::chrono::seconds(5);
  while (request.BytesReceived() < 200 && steady_clock::now() < deadline) {
    request.WaitForResponse(100);
  }
  request.WaitForResponse(300);
  EXPECT_EQ(request.BytesReceived(), 200);
  EXPECT_NE(request.ReadyState(), HttpRequest::kReadyStateComplete);
#ifndef _WIN32
  // WinHTTP's reply under way belongs to the thread that reads it: only libcurl's is shown.
  const ReplySoFar stalled = request.PartialReply();
  EXPECT_EQ(stalled.status, 206);
  EXPECT_EQ(AsString(stalled.body), body.substr(0, 200));
#endif
  request.Abort();
  EXPECT_EQ(request.PartialReply().status, 0);
}

// The certificate names the host rightly but is signed by nobody the system trusts.
TEST(RequestObjectTlsTest, RefusesACertificateThatIsNotTrusted) {
  test::UntrustedTlsServer server("file.bin", "secret");
  ASSERT_TRUE(server.ready()) << server.ErrorLog();
  const std::string url = server.Url("file.bin");
  const std::string fetchedPath = server.folder() + "/fetched";
  // The server does serve the file to a client that skips verification.
  test::ChildProcess curl =
      test::ChildProcess::Start({"curl", "-sk", "--noproxy", "*", "-o", fetchedPath, url});
  ASSERT_EQ(curl.Wait(std::chrono::seconds(30)), 0);
  ASSERT_EQ(test::ReadWholeFile(fetchedPath), "secret");

  const std::shared_ptr<HttpRequest> made = MakeRequestObject();
  HttpRequest& request = *made;
  SendRangeRequest(request, url, "", "bytes=0-5");
  WaitUntilComplete(request);
  EXPECT_EQ(request.ReadyState(), HttpRequest::kReadyStateComplete);
  EXPECT_EQ(request.Status(), 0);
  EXPECT_TRUE(BodyOf(request).empty());
  EXPECT_EQ(request.Failure(), RequestFailure::kTlsFailed);
}

// The desktop program connects directly whatever the environment names; only a setting given
// by the caller sends the requests through a proxy.
TEST_F(RequestObjectTest, UsesAProxyOnlyWhenTheSettingNamesOne) {
  TestHttpServer proxy({.proxy = true});
  ASSERT_TRUE(proxy.started());
  const std::string proxyAddress = "http://" + ProxyHost() + ":" + std::to_string(proxy.port());
  SetEnvironment("http_proxy", proxyAddress);
  for (const bool viaProxy : {false, true}) {
    SCOPED_TRACE(viaProxy);
    server.Script({{.status = 206,
                    .reason = "Partial Content",
                    .headers = {{"Content-Range", "bytes 0-1/2"}},
                    .body = "ab"}});
    const std::size_t proxiedBefore = proxy.Requests().size();
    const std::shared_ptr<HttpRequest> made =
        MakeRequestObject({}, viaProxy ? ProxySetting{.http = proxyAddress} : ProxySetting{});
    HttpRequest& request = *made;
    SendRangeRequest(request, server.Url("/file.bin"), "", "bytes=0-1");

    WaitUntilComplete(request);
    EXPECT_EQ(request.Status(), 206);
    EXPECT_EQ(proxy.Requests().size() - proxiedBefore, viaProxy ? 1u : 0u);
  }
  SetEnvironment("http_proxy", "");
}

}  // namespace
}  // namespace quorvane
