#include "fetch/fetch_page.h"

#include <charconv>
#include <cstddef>

#include "fetch/cookie_merge.h"
#include "fetch/safe_request_text.h"

namespace quorvane {

namespace {

// The largest header block, with its terminating zero.
constexpr int kMaxHeaderBlock = 5000;

Text UserAgent(const Text& headers) {
  static const Text kDefaultAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
  if (FindText(headers, "User-Agent:", 0, true) == -1) return kDefaultAgent;
  const Text agent = TrimSpaces(TextBetween(headers, "User-Agent:", "\r\n"));
  // A last line without a line break, or one in another letter case, is not found above.
  return agent.empty() ? HeaderValue(headers) : agent;
}

// The caller's lines followed by the default ones it lacks. The URL and the cookies may hold
// anything a user or a reply put there; each becomes one line's value.
Text CompletedHeaders(Text headers, const Text& url, const Text& cookies) {
  if (headers.empty()) {
    headers = "Accept: */*";
  } else if (FindText(headers, "Accept:") == -1) {
    headers += "\r\nAccept: */*";
  }
  if (FindText(headers, "Referer:") == -1) {
    headers += Concat("\r\nReferer: ", SafeHeaderValue("Referer", url));
  }
  if (FindText(headers, "Accept-Language:") == -1) headers += "\r\nAccept-Language: zh-cn";
  if (FindText(headers, "Content-Type:") == -1) {
    headers += "\r\nContent-Type: application/x-www-form-urlencoded";
  }
  if (!cookies.empty()) headers += Concat("\r\nCookie: ", SafeHeaderValue("Cookie", cookies));
  return headers;
}

// The first name=value pair of every Set-Cookie line, joined by "; ".
Text GatherCookies(const Text& responseHeaders) {
  Text gathered;
  for (const Text& line : SplitText(responseHeaders, "\r\n")) {
    if (FindText(line, "Set-Cookie") == -1) continue;
    const Text item = FindText(line, ";") != -1 ? TrimSpaces(TextBetween(line, "Set-Cookie:", ";"))
                                                : TrimSpaces(ReplaceText(line, "Set-Cookie:"));
    gathered += Concat(item, "; ");
  }
  return TextLeft(gathered, TextLength(gathered) - 2);
}

}  // namespace

PageReply FetchPage(HttpClient& client, const PageRequest& request) {
  const ClientRequest carried{
      .url = request.url,
      .verb = request.verb,
      .agent = UserAgent(request.headers),
      .headers = CompletedHeaders(request.headers, request.url, request.cookies.value_or(Text())),
      .body = request.body,
      .noCookies = request.cookies.has_value(),
      .noRedirect = request.noRedirect,
      .bounds = request.bounds};
  PageReply reply = client.Exchange(carried);
  // The block is read as a zero-terminated text of bounded size.
  reply.headers = reply.headers.substr(0, reply.headers.find('\0'));
  if (TextLength(reply.headers) + 1 > kMaxHeaderBlock) reply.headers.clear();
  reply.headers = ReplaceText(reply.headers, "Set-Cookie", "Set-Cookie");
  reply.cookies = GatherCookies(reply.headers);
  if (request.cookies) {
    reply.mergedCookies = *request.cookies;
    Text replyCookies = reply.cookies;
    MergeCookies(reply.mergedCookies, replyCookies);
  }
  return reply;
}

Text StatusLineOf(const Text& headers) {
  const std::size_t end = headers.find("\r\n");
  if (!headers.starts_with("HTTP/") || end == Text::npos) return {};
  return headers.substr(0, end);
}

int StatusCodeOf(const Text& statusLine) {
  const std::size_t space = statusLine.find(' ');
  if (space == Text::npos) return 0;
  int code = 0;
  const char* const first = statusLine.data() + space + 1;
  std::from_chars(first, statusLine.data() + statusLine.size(), code);
  return code;
}

Text ReasonPhraseOf(const Text& statusLine) {
  const std::size_t code = statusLine.find(' ');
  const std::size_t reason = code == Text::npos ? Text::npos : statusLine.find(' ', code + 1);
  return reason == Text::npos ? Text() : TrimSpaces(statusLine.substr(reason + 1));
}

Text HeaderValue(const Text& line) {
  const int colon = FindText(line, ":");
  if (colon == -1) return {};
  return TrimSpaces(TextRight(line, TextLength(line) - colon));
}

}  // namespace quorvane
