#include "cli/fetch_subcommand.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "cli/exit_codes.h"
#include "cli/messages.h"
#include "cli/terminal_text.h"
#include "fetch/fetch_page.h"
#include "fetch/safe_request_text.h"
#include "http/http_adapters.h"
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

}  // namespace

int RunFetch(const FetchOptions& options, const CommonOptions& common) {
  const std::unique_ptr<PageClientBase> client = MakePageClient({}, common.proxy);
  PageRequest request{.url = Cp936FromUtf8(options.url),
                      .headers = JoinHeaderLines(options.headers),
                      .noRedirect = options.noRedirect,
                      .bounds = {.maxBodyBytes = kMaxBodyBytes}};
  if (options.post) {
    request.verb = "POST";
    request.body = TextToBytes(Cp936FromUtf8(*options.post));
  }
  if (options.cookies) request.cookies = Cp936FromUtf8(*options.cookies);

  const PageReply reply = FetchPage(*client, request);

  if (options.include) {
    WriteHeaderBlock(stdout, reply.headers);
  }
  WriteBytes(stdout, reply.body);
  std::fflush(stdout);
  if (options.cookies) {
    PrintLine(stderr, reply.mergedCookies);
  }
  // A body cut short is written as far as it came, and is still a failure.
  if (reply.failure.cause != OutcomeCode::kNone) {
    PrintError(
        FormatMessage(_("cannot fetch %s: %s"), options.url.c_str(), reply.failure.reason.c_str()));
    return ExitCodeFor(reply.failure.cause);
  }
  if (reply.body.empty()) {
    const std::string status = Utf8FromCp936(StatusLineOf(reply.headers));
    PrintError(status.empty()
                   ? FormatMessage(_("the reply from %s has no body"), options.url.c_str())
                   : FormatMessage(_("the reply from %s has no body (%s)"), options.url.c_str(),
                                   status.c_str()));
    return ExitCodeFor(StatusCodeOf(StatusLineOf(reply.headers)) >= 400 ? OutcomeCode::kHttpError
                                                                        : OutcomeCode::kNone);
  }
  return kExitSuccess;
}

}  // namespace quorvane
