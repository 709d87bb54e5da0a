#include "cli/fetch_cmd.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "cli/exit_codes.h"
#include "cli/http_adapters.h"
#include "cli/messages.h"
#include "cli/terminal_text.h"
#include "fetch/fetch_page.h"
#include "fetch/safe_request_text.h"
#include "text/code_page.h"

namespace quorvane {

namespace {

// The body is held in memory before it is written; a file larger than this is what `download`
// is for.
constexpr std::int64_t kMaxBodyBytes = std::int64_t{256} << 20;

// Each option is one line, whatever it holds.
Text JoinHeaderLines(const std::vector<std::string>& lines) {
  Text joined;
  for (const std::string& line : lines) {
    if (!joined.empty()) {
      joined += "\r\n";
    }
    joined += SafeHeaderLine(Cp936FromUtf8(line));
  }
  return joined;
}

// The status code of a header block's status line, 0 when there is none.
int StatusCode(const std::string& statusLine) {
  const std::size_t space = statusLine.find(' ');
  return space == std::string::npos ? 0 : std::atoi(statusLine.c_str() + space + 1);
}

// The status line of a header block, or nothing when the block holds none.
std::string StatusLine(const Text& responseHeaders) {
  const int lineEnd = FindText(responseHeaders, "\r\n");
  if (TextLeft(responseHeaders, 5) != "HTTP/" || lineEnd == -1) {
    return {};
  }
  return Utf8FromCp936(TextLeft(responseHeaders, lineEnd - 1));
}

}  // namespace

int RunFetch(const FetchOptions& options, const CommonOptions& common) {
  PageClient client({}, common.proxy);
  const int method = options.post ? 1 : 0;
  const Text postText = options.post ? Cp936FromUtf8(*options.post) : Text();
  Text cookies = options.cookies ? Cp936FromUtf8(*options.cookies) : Text();
  Text newCookies;
  Text headers = JoinHeaderLines(options.headers);
  Text responseHeaders;

  const Bytes body =
      FetchPage(client, Cp936FromUtf8(options.url), method, postText,
                options.cookies ? &cookies : nullptr, &newCookies, &headers, &responseHeaders,
                options.noRedirect, nullptr, {}, {.maxBodyBytes = kMaxBodyBytes});

  if (options.include) {
    WriteHeaderBlock(stdout, responseHeaders);
  }
  WriteBytes(stdout, body);
  std::fflush(stdout);
  if (options.cookies) {
    PrintLine(stderr, cookies);
  }
  // A body cut short is written as far as it came, and is still a failure.
  const std::string failure = client.FailureReason();
  if (!failure.empty()) {
    PrintError(FormatMessage(_("cannot fetch %s: %s"), options.url.c_str(), failure.c_str()));
    return client.FailedInTheNetwork() ? kExitNetwork : kExitFailure;
  }
  if (body.empty()) {
    const std::string status = StatusLine(responseHeaders);
    PrintError(status.empty()
                   ? FormatMessage(_("the reply from %s has no body"), options.url.c_str())
                   : FormatMessage(_("the reply from %s has no body (%s)"), options.url.c_str(),
                                   status.c_str()));
    return StatusCode(status) >= 400 ? kExitServerRefused : kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace quorvane
