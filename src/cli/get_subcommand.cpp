#include "cli/get_subcommand.h"

#include <cstdio>
#include <string>

#include "cli/console.h"
#include "cli/download_subcommand.h"
#include "cli/exit_codes.h"
#include "cli/json_summary.h"
#include "cli/messages.h"
#include "cli/resolve_subcommand.h"
#include "cli/terminal_text.h"
#include "download/create_folder.h"
#include "download/md5_check.h"
#include "download/space_need.h"
#include "http/http_adapters.h"
#include "resolve/safe_file_name.h"
#include "resolve/share_renewal.h"
#include "text/code_page.h"
#include "text/folder_path.h"

namespace quorvane {

namespace {

Md5Verdict VerdictOf(const GetOptions& options, const ResolvedFile& resolved, OutcomeCode check) {
  if (!IsMd5Text(resolved.fileMd5)) {
    return Md5Verdict::kNotStated;
  }
  if (options.noVerify) {
    return Md5Verdict::kSkipped;
  }
  switch (check) {
    case OutcomeCode::kMd5Match:
      return Md5Verdict::kMatch;
    case OutcomeCode::kMd5Mismatch:
      return Md5Verdict::kMismatch;
    case OutcomeCode::kMd5Unreadable:
      return Md5Verdict::kUnreadable;
    default:
      // Only a complete file is compared.
      return Md5Verdict::kSkipped;
  }
}

// Every missing level is made, through the file API the download uses, which takes a path of
// any length; a folder that cannot be made shows up as the download's own "cannot open" outcome.
void CreateEveryLevel(const std::string& dir) {
  const char* separators = kNativePathStyle == PathStyle::kWindows ? "/\\" : "/";
  // From the second character: a path from the root makes no folder of its own first.
  for (std::size_t end = dir.find_first_of(separators, 1);;
       end = dir.find_first_of(separators, end + 1)) {
    CreateFolderWhenMissing(LocalPath{dir.substr(0, end)});
    if (end == std::string::npos) return;
  }
}

}  // namespace

int RunGet(const GetOptions& options, const CommonOptions& common) {
  ResolvedFile resolved;
  // The file is what was asked for; the fields are a report on the way to it, and with --json
  // the summary is all that stdout holds.
  if (const int resolveExit =
          ResolveAndPrint({options.resolverBase, options.link}, common,
                          common.quiet || options.json ? nullptr : stderr, resolved);
      resolveExit != kExitSuccess) {
    return resolveExit;
  }
  const std::string name = SafeFileName(resolved.unicodeFileName);
  if (name.empty()) {
    PrintError(_("the resolved file name cannot be used as a file name"));
    return kExitFailure;
  }
  CreateEveryLevel(options.dir);
  const std::string path = JoinUtf8FolderAndName(options.dir, name);
  // The file is not where its name says: show where it is.
  if (name != resolved.unicodeFileName && !common.quiet && !options.json) {
    PrintMessage(stderr, FormatMessage(_("File: %s"), path.c_str()));
  }
  KnownFacts known{options.noVerify ? Text() : resolved.fileMd5, StatedSize(resolved.fileSize),
                   Cp936FromUtf8(options.link)};
  const std::unique_ptr<PageClientBase> client = MakePageClient({}, common.proxy);
  if (!options.noRefresh) {
    // The fields reported at the end are those of the resolve that gave the last address.
    known.renewAddress = [&client, &options, &resolved] {
      return RenewFromShare(*client, Cp936FromUtf8(options.resolverBase), resolved, resolved);
    };
  }
  const DownloadEnd end = DownloadToFile(
      resolved.downloadAddress, Text(), path, std::nullopt, options.connections, options.retry,
      options.limitRate, TargetLinks::kRefuse, ForeignFile::kNextFreeName, known, common);
  if (options.json && end.transfer != OutcomeCode::kNone) {
    WriteText(stdout, GetJson(resolved, end.file, end.transfer,
                              VerdictOf(options, resolved, end.check), end.retries, end.renewals) +
                          "\n");
  }
  return end.exitCode;
}

}  // namespace quorvane
