#include "cli/resolve_cmd.h"

#include <cstdio>

#include "cli/exit_codes.h"
#include "cli/terminal_text.h"
#include "net/curl_http_client.h"
#include "resolve/fetch_text.h"
#include "resolve/resolve_reply.h"
#include "resolve/result_lines.h"
#include "text/code_page.h"

namespace quorvane {

bool ResolveAndPrint(const ResolveOptions& options, ResolvedFile& resolved) {
  CurlHttpClient client;
  const Text url = Concat(Cp936FromUtf8(options.resolverBase), Cp936FromUtf8(options.link));
  resolved = ReadResolveReply(FetchText(client, url));

  for (const Text& line : ResultLines(resolved)) {
    PrintLine(stdout, line);
  }
  std::fflush(stdout);

  if (resolved.responseText.empty()) {
    const std::string reason = client.FailureReason();
    PrintError("no reply from the resolving service at " + options.resolverBase +
               (reason.empty() ? "" : ": " + reason));
    return false;
  }
  if (resolved.downloadAddress.empty()) {
    PrintError("the resolving service's reply holds no download address");
    return false;
  }
  return true;
}

int RunResolve(const ResolveOptions& options) {
  ResolvedFile resolved;
  return ResolveAndPrint(options, resolved) ? kExitSuccess : kExitFailure;
}

}  // namespace quorvane
