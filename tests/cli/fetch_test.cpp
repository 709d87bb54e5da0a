/*
 * Runs the fetch command against scripted HTTP servers and compares its exit code, its two output
 * streams and the requests that arrived. A test scripts the replies first, then runs the command,
 * and only then reads the requests. The body, and with --include the headers, is expected on
 * stdout; cookies and error messages are expected on stderr.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_process.h"
#include "support/test_http_server.h"

namespace quorvane::test {
namespace {

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  // The length is compared first: for a shorter text the unsigned subtraction would wrap and
  // compare would throw.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(FetchCommand, PostsWithHeaderLinesAndCookiesAndWritesHeadersAndBody) {
  TestHttpServer server;
  ASSERT_TRUE(server.started());
  // The explicit length of 11 keeps the NUL in the middle (5 + 1 + 5); without it the string would
  // end after "hello", and the test would not show that a body passes through NUL bytes whole.
  const std::string body("hello\0world", 11);
  server.Script({{.method = "POST",
                  .path = "/form?x=1",
                  .headers = {{"Set-Cookie", "b=2; path=/"}},
                  .body = body}});

  const CliResult result =
      RunCli({"fetch", "--post", "q=中", "--header", "X-One: 1", "--header", "X-Two: 2",
              "--cookies", "a=1", "--include", server.Url("/form?x=1")});

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(StartsWith(result.out, "HTTP/1.1 200 OK\r\n")) << result.out;
  EXPECT_TRUE(Contains(result.out, "Set-Cookie: b=2; path=/\r\n")) << result.out;
  EXPECT_TRUE(EndsWith(result.out, "\r\n" + body)) << result.out;
  // The reply's cookie first, then the caller's.
  EXPECT_EQ(result.err, "b=2; a=1\n");
  const std::vector<std::string> requests = server.Requests();
  // An assertion, since the checks below index the first request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(StartsWith(requests[0], "POST /form?x=1 HTTP/1.1\r\n")) << requests[0];
  // The line breaks at both ends and in the middle prove two whole header lines, next to each
  // other and in the order given.
  EXPECT_TRUE(Contains(requests[0], "\r\nX-One: 1\r\nX-Two: 2\r\n")) << requests[0];
  EXPECT_TRUE(Contains(requests[0], "\r\nCookie: a=1\r\n")) << requests[0];
  // The body in code page 936, as every text leaves the program.
  EXPECT_TRUE(EndsWith(requests[0], "\r\n\r\nq=\xD6\xD0")) << requests[0];
}

TEST(FetchCommand, GetWritesOnlyTheBody) {
  TestHttpServer server;
  ASSERT_TRUE(server.started());
  server.Script({{.method = "GET", .path = "/page", .body = "<p>page</p>"}});

  const CliResult result = RunCli({"fetch", server.Url("/page")});

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "<p>page</p>");
  EXPECT_EQ(result.err, "");
}

TEST(FetchCommand, FollowsRedirectsUnlessTold) {
  for (bool noRedirect : {false, true}) {
    SCOPED_TRACE(noRedirect);
    TestHttpServer server;
    ASSERT_TRUE(server.started());
    // Without following, the second reply stays unused. The server is created anew for each pass,
    // so that neither this leftover nor the earlier requests affect the count below.
    server.Script({{.path = "/old",
                    .status = 302,
                    .reason = "Found",
                    .headers = {{"Location", server.Url("/new")}}},
                   {.path = "/new", .body = "moved here"}});
    std::vector<std::string> args = {"fetch", server.Url("/old")};
    if (noRedirect) {
      args.insert(args.begin() + 1, "--no-redirect");
    }

    const CliResult result = RunCli(args);

    // An empty body is a failure.
    EXPECT_EQ(result.exitCode, noRedirect ? 1 : 0);
    EXPECT_EQ(result.out, noRedirect ? "" : "moved here");
    EXPECT_EQ(server.Requests().size(), noRedirect ? 1u : 2u);
  }
}

TEST(FetchCommand, GoesThroughTheProxy) {
  TestHttpServer origin;
  TestHttpServer proxy({.proxy = true});
  ASSERT_TRUE(origin.started());
  ASSERT_TRUE(proxy.started());
  // Only the origin has a scripted reply, so receiving this body shows that the proxy passed the
  // request on.
  origin.Script({{.path = "/via", .body = "from the origin"}});

  const CliResult result =
      RunCli({"fetch", "--proxy", "127.0.0.1:" + std::to_string(proxy.port()), origin.Url("/via")});

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "from the origin");
  const std::vector<std::string> requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // A request sent to a proxy names the full address in its first line; a direct one would hold
  // only "/via".
  EXPECT_TRUE(StartsWith(requests[0], "GET " + origin.Url("/via") + " HTTP/1.1\r\n"))
      << requests[0];
}

TEST(FetchCommand, OptionsWithLineBreaksAddNoLineToTheRequest) {
  TestHttpServer server;
  ASSERT_TRUE(server.started());
  server.Script({{.body = "ok"}});

  // In the plain header and in the cookies, CR and LF each become a space, hence the two spaces in
  // the result. In the Referer value the line feed becomes %0A and each space %20.
  const CliResult result = RunCli({"fetch", "--header", "X-One: 1\r\nInjected: 1", "--header",
                                   "Referer: http://r.example/a b\nInjected: 2", "--cookies",
                                   "a=1\r\nInjected: 3", server.Url("/p")});

  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The whole request is compared, so one extra line anywhere fails. This also pins the default
  // headers and their order.
  EXPECT_EQ(requests[0], "GET /p HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                             "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"
                             "\r\nX-One: 1  Injected: 1"
                             "\r\nReferer: http://r.example/a%20b%0AInjected:%202"
                             "\r\nAccept: */*\r\nAccept-Language: zh-cn"
                             "\r\nContent-Type: application/x-www-form-urlencoded"
                             "\r\nCookie: a=1  Injected: 3\r\n\r\n");
}

// The headers and cookies are texts from the server and are shown harmless; the body is the
// data asked for and comes as it is.
TEST(FetchCommand, ServerTextsReachTheTerminalHarmlessTheBodyRaw) {
  TestHttpServer server;
  ASSERT_TRUE(server.started());
  const std::string body = "raw\x1b[0m\n";
  // The bell in X-Evil is written in octal because a hex escape takes every hex digit that
  // follows: "\x07b" would be the single character 0x7b.
  server.Script(
      {{.reason = "OK\x1b[2J",
        .headers = {{"X-Evil", "a\x1b]0;title\007b\rc"}, {"Set-Cookie", "c=\x1b[31m; path=/"}},
        .body = body}});

  const CliResult result = RunCli({"fetch", "--include", "--cookies", "a=1", server.Url("/")});

  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Control bytes inside a value appear as \x and two digits, while the line breaks between
  // headers stay real. The length 8 counts the raw body: "raw", four bytes of escape sequence and
  // a line feed.
  EXPECT_EQ(result.out,
            "HTTP/1.1 200 OK\\x1b[2J\r\n"
            "X-Evil: a\\x1b]0;title\\x07b\\x0dc\r\n"
            "Set-Cookie: c=\\x1b[31m; path=/\r\n"
            "Content-Length: 8\r\n" +
                body);
  EXPECT_EQ(result.err, "c=\\x1b[31m; a=1\n");
}

struct FailureCase {
  const char* what;
  std::vector<TestHttpServer::Reply> replies;  // none: `url` is used as it is
  std::string url;
  int exitCode;
  std::string out;
  // Compared as the beginning of the line after the program's name, so a text may stop before a
  // part that varies, such as a port number.
  std::string err;  // "URL" stands for the address fetched
};

TEST(FetchCommand, AFailureSaysWhyAndExitsWithTheCodeOfItsCause) {
  const std::string closedPort = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/";
  const FailureCase cases[] = {
      {"nothing listens",
       {},
       closedPort,
       4,
       "",
       "cannot fetch URL: Failed to connect to 127.0.0.1 port"},
      {"no such host",
       {},
       "http://no-such-host.invalid/",
       4,
       "",
       "cannot fetch URL: Could not resolve host: no-such-host.invalid\n"},
      {"no host name",
       {},
       "http://bad host/",
       1,
       "",
       "cannot fetch URL: the address names no usable host and port\n"},
      {"a reply without a body",
       {{.status = 204, .reason = "No Content\x1b[0m"}},
       "",
       1,
       "",
       "the reply from URL has no body (HTTP/1.1 204 No Content\\x1b[0m)\n"},
      {"an error status without a body",
       {{.status = 404, .reason = "Not Found"}},
       "",
       5,
       "",
       "the reply from URL has no body (HTTP/1.1 404 Not Found)\n"},
      {"a body cut short",
       {{.body = "0123456789", .dropAfterBytes = 42}},
       "",
       4,
       "012",
       "cannot fetch URL: transfer closed with 7 bytes remaining to read\n"},
  };
  TestHttpServer server;
  ASSERT_TRUE(server.started());
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    server.Script(c.replies);
    const std::string url = c.replies.empty() ? c.url : server.Url("/");

    const CliResult result = RunCli({"fetch", url});

    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, c.out);
    std::string err = "quorvane-cli: " + c.err;
    // Each err must contain "URL": if it were not found, replace would throw.
    err.replace(err.find("URL"), 3, url);
    EXPECT_TRUE(StartsWith(result.err, err)) << result.err;
    // The first line feed must also be the last character. Empty output would pass this, as npos
    // equals 0 - 1 in unsigned arithmetic, so the prefix check above is what demands a message.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
  }
}

}  // namespace
}  // namespace quorvane::test
