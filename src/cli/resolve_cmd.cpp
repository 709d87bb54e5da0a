/*
 * Fetches the resolving service's reply for a link, fills the caller's ResolvedFile and maps the
 * result to an exit code. RunResolve passes no field stream in JSON mode, so the object is printed
 * only after success.
 */
#include "cli/resolve_cmd.h"

#include <cstdio>

#include "cli/exit_codes.h"
#include "cli/http_adapters.h"
#include "cli/json_summary.h"
#include "cli/terminal_text.h"
#include "resolve/fetch_text.h"
#include "resolve/resolve_reply.h"
#include "resolve/result_lines.h"
#include "text/code_page.h"

namespace quorvane {

int ResolveAndPrint(const ResolveOptions& options, const CommonOptions& common, std::FILE* fieldsTo,
                    ResolvedFile& resolved) {
  PageClient client({}, common.proxy);
  const Text url = Concat(Cp936FromUtf8(options.resolverBase), Cp936FromUtf8(options.link));
  resolved = ReadResolveReply(FetchText(client, url));

  // The fields are printed before the reply is judged, so they appear on failure too. The flush
  // puts them out ahead of an error on stderr.
  if (fieldsTo != nullptr) {
    for (const Text& line : ResultLines(resolved)) {
      PrintLine(fieldsTo, line);
    }
    std::fflush(fieldsTo);
  }

  // Tested before the address, because an empty reply has its own message and its exit code
  // depends on whether the network failed.
  if (resolved.responseText.empty()) {
    const std::string reason = client.FailureReason();
    PrintError("no reply from the resolving service at " + options.resolverBase +
               (reason.empty() ? "" : ": " + reason));
    return client.FailedInTheNetwork() ? kExitNetwork : kExitFailure;
  }
  if (resolved.downloadAddress.empty()) {
    PrintError("the resolving service's reply holds no download address");
    return kExitFailure;
  }
  return kExitSuccess;
}

int RunResolve(const ResolveOptions& options, const CommonOptions& common) {
  ResolvedFile resolved;
  const int exitCode = ResolveAndPrint(options, common, options.json ? nullptr : stdout, resolved);
  if (exitCode == kExitSuccess && options.json) {
    std::printf("%s\n", ResolveJson(resolved).c_str());
  }
  return exitCode;
}

}  // namespace quorvane
