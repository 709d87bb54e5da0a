#include "cli/resolve_cmd.h"

#include <cstdio>

#include "cli/exit_codes.h"
#include "cli/json_summary.h"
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

  if (!options.json) {
    for (const Text& line : ResultLines(resolved)) {
      PrintLine(stdout, line);
    }
    std::fflush(stdout);
  }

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
  if (!ResolveAndPrint(options, resolved)) {
    return kExitFailure;
  }
  if (options.json) {
    std::printf("%s\n", ResolveJson(resolved).c_str());
  }
  return kExitSuccess;
}

}  // namespace quorvane
