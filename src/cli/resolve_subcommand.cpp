/*
 * Resolves a share link in two layers: ResolveShare fetches and judges the reply without printing,
 * and ResolveAndPrint shows the fields and the error. RunResolve sits on top and chooses between
 * labelled lines and JSON. The caller's ResolvedFile is filled before the reply is judged, so it
 * holds what was read even when the resolve fails.
 */
#include "cli/resolve_subcommand.h"

#include <cstdio>
#include <memory>

#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/json_summary.h"
#include "cli/messages.h"
#include "cli/terminal_text.h"
#include "fetch/fetch_page.h"
#include "http/http_adapters.h"
#include "resolve/fetch_text.h"
#include "resolve/resolve_reply.h"
#include "text/code_page.h"

namespace quorvane {

std::array<std::string, 4> ResolvedFieldLines(const ResolvedFile& resolved) {
  // The name with every character it was given; the window's result box shows what code page
  // 936 can.
  return {FormatMessage(_("Name: %s"), resolved.unicodeFileName.c_str()),
          FormatMessage(_("Size: %s"), Utf8FromCp936(resolved.fileSize).c_str()),
          FormatMessage(_("MD5: %s"), Utf8FromCp936(resolved.fileMd5).c_str()),
          FormatMessage(_("Address: %s"), Utf8FromCp936(resolved.downloadAddress).c_str())};
}

ResolveEnd ResolveShare(const ResolveOptions& options, const CommonOptions& common,
                        ResolvedFile& resolved) {
  const std::unique_ptr<PageClientBase> client = MakePageClient({}, common.proxy);
  // The address is the base with the link appended directly; no separator is added here, so the
  // base must already end where the link is to begin.
  const Text url = Concat(Cp936FromUtf8(options.resolverBase), Cp936FromUtf8(options.link));
  const PageReply reply = FetchPage(*client, {.url = url, .bounds = kResolveReplyBounds});
  resolved = ReadResolveReply(BytesToText(reply.body));
  // Set after the reply is read, because that assignment replaces the whole object.
  resolved.shareLink = Cp936FromUtf8(options.link);
  // The empty reply is handled first: it has no address either, and would otherwise lose the
  // fetch's cause and reason.
  if (resolved.responseText.empty()) {
    const std::string& reason = reply.failure.reason;
    return {ExitCodeFor(reply.failure.cause), reply.failure.cause,
            reason.empty() ? FormatMessage(_("no reply from the resolving service at %s"),
                                           options.resolverBase.c_str())
                           : FormatMessage(_("no reply from the resolving service at %s: %s"),
                                           options.resolverBase.c_str(), reason.c_str())};
  }
  if (resolved.downloadAddress.empty()) {
    return {kExitFailure, OutcomeCode::kNone,
            _("the resolving service's reply holds no download address")};
  }
  // The default ResolveEnd stands for success: exit code 0, no cause, no error text.
  return {};
}

int ResolveAndPrint(const ResolveOptions& options, const CommonOptions& common, std::FILE* fieldsTo,
                    ResolvedFile& resolved) {
  const ResolveEnd end = ResolveShare(options, common, resolved);
  // Printed whatever the outcome, and flushed so that the lines leave the buffer before a reason
  // goes to stderr.
  if (fieldsTo != nullptr) {
    for (const std::string& line : ResolvedFieldLines(resolved)) {
      PrintMessage(fieldsTo, line);
    }
    std::fflush(fieldsTo);
  }
  if (end.exitCode != kExitSuccess) PrintError(end.error);
  return end.exitCode;
}

int RunResolve(const ResolveOptions& options, const CommonOptions& common) {
  ResolvedFile resolved;
  // A null stream keeps the labelled lines out of the JSON output; errors still reach stderr.
  const int exitCode = ResolveAndPrint(options, common, options.json ? nullptr : stdout, resolved);
  if (exitCode == kExitSuccess && options.json) {
    WriteText(stdout, ResolveJson(resolved) + "\n");
  }
  return exitCode;
}

}  // namespace quorvane
