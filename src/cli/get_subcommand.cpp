#include "cli/get_subcommand.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/console.h"
#include "cli/download_subcommand.h"
#include "cli/exit_codes.h"
#include "cli/get_list.h"
#include "cli/json_summary.h"
#include "cli/link_list.h"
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

// The file's name as the user may read it: where it came from and, for a list file, the file.
std::string ListName(const std::string& inputFile) {
  return inputFile == "-" ? std::string(_("standard input")) : inputFile;
}

std::optional<std::string> ReadListText(const std::string& inputFile) {
  std::ostringstream text;
  if (inputFile == "-") {
    text << std::cin.rdbuf();
    return std::cin.bad() ? std::nullopt : std::optional(text.str());
  }
  std::ifstream in(std::filesystem::path(std::u8string(inputFile.begin(), inputFile.end())),
                   std::ios::binary);
  if (!in) return std::nullopt;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// A regular file of the stated size and MD5 is the shared file already: a rerun fetches nothing.
bool AlreadyVerified(const std::string& path, const KnownFacts& known) {
  if (!IsMd5Text(known.md5) || known.size < 0) return false;
  const std::filesystem::path file(std::u8string(path.begin(), path.end()));
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) return false;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size != static_cast<std::uintmax_t>(known.size)) return false;
  return Md5Outcome(FileMd5(LocalPath{path}, TargetLinks::kRefuse, {}), known.md5).code ==
         OutcomeCode::kMd5Match;
}

}  // namespace

LinkEnd GetLink(const std::string& link, const GetOptions& options, const CommonOptions& common,
                const AmongOthers* others, PathClaims* claims) {
  const auto started = std::chrono::steady_clock::now();
  const bool alone = others == nullptr;
  LinkEnd end;
  ResolvedFile resolved;
  const auto summarise = [&](const std::string& file, const char* outcome, Md5Verdict verdict,
                             int retries, int refreshes) {
    if (!options.json) return;
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
    end.json =
        GetJson({link, resolved, file, outcome, verdict, retries, refreshes, seconds.count()});
  };
  const auto fail = [&](int exitCode, std::string reason, const char* outcome) {
    end.exitCode = exitCode;
    end.report.push_back(std::move(reason));
    if (alone) {
      PrintError(end.report.back());
    } else {
      // One of a list ends with a line of its own, so its JSON object is there too.
      summarise({}, outcome, Md5Verdict::kSkipped, 0, 0);
    }
    return end;
  };

  const ResolveEnd resolve = ResolveShare({options.resolverBase, link}, common, resolved);
  // The file is what was asked for; the fields are a report on the way to it, and with --json
  // the summary is all that stdout holds.
  if (alone && !common.quiet && !options.json) {
    for (const std::string& line : ResolvedFieldLines(resolved)) PrintMessage(stderr, line);
  }
  if (resolve.exitCode != kExitSuccess) {
    return fail(
        resolve.exitCode, resolve.error,
        resolve.cause == OutcomeCode::kNone ? "no_address" : OutcomeCodeName(resolve.cause));
  }
  const std::string name = SafeFileName(resolved.unicodeFileName);
  if (name.empty()) {
    return fail(kExitFailure, _("the resolved file name cannot be used as a file name"),
                OutcomeCodeName(OutcomeCode::kCannotOpen));
  }
  CreateEveryLevel(options.dir);
  const std::string path = JoinUtf8FolderAndName(options.dir, name);
  // The file is not where its name says: show where it is.
  if (alone && name != resolved.unicodeFileName && !common.quiet && !options.json) {
    PrintMessage(stderr, FormatMessage(_("File: %s"), path.c_str()));
  }
  KnownFacts known{options.noVerify ? Text() : resolved.fileMd5, StatedSize(resolved.fileSize),
                   Cp936FromUtf8(link)};
  const std::unique_ptr<PageClientBase> client = MakePageClient({}, common.proxy);
  if (!options.noRefresh) {
    // The fields reported at the end are those of the resolve that gave the last address.
    known.renewAddress = [&client, &options, &resolved] {
      return RenewFromShare(*client, Cp936FromUtf8(options.resolverBase), resolved, resolved);
    };
  }
  if (claims) claims->Claim(path);
  if (AlreadyVerified(path, known)) {
    if (claims) claims->Release(path);
    end.file = path;
    end.report.push_back(
        FormatMessage(_("complete already, and its MD5 matches: %s; nothing fetched"),
                      Utf8FromCp936(known.md5).c_str()));
    if (alone && !common.quiet) PrintMessage(stderr, path + ": " + end.report.back());
    summarise(path, OutcomeCodeName(OutcomeCode::kComplete), Md5Verdict::kMatch, 0, 0);
    return end;
  }
  const DownloadEnd download = DownloadToFile(
      resolved.downloadAddress, Text(), path, std::nullopt, options.connections, options.retry,
      options.limitRate, TargetLinks::kRefuse, ForeignFile::kNextFreeName, known, common, others);
  if (claims) claims->Release(path);
  end.exitCode = download.exitCode;
  end.report = download.report;
  end.file = download.file;
  if (download.transfer != OutcomeCode::kNone || !alone) {
    summarise(download.file, OutcomeCodeName(download.transfer),
              VerdictOf(options, resolved, download.check), download.retries, download.renewals);
  }
  return end;
}

int RunGet(const GetOptions& options, const CommonOptions& common) {
  std::vector<ListedLink> links;
  for (const std::string& link : options.links) links.push_back({0, link});
  std::size_t skipped = 0;
  if (!options.inputFile.empty()) {
    const std::optional<std::string> text = ReadListText(options.inputFile);
    if (!text) {
      PrintError(FormatMessage(_("cannot read the list of links %s"),
                               ListName(options.inputFile).c_str()));
      return kExitUsage;
    }
    const LinkList list = ReadLinkList(*text);
    for (const int line : list.notLinks) {
      PrintError(FormatMessage(_("%s, line %d: not a share link; skipped"),
                               ListName(options.inputFile).c_str(), line));
    }
    skipped = list.notLinks.size();
    links.insert(links.end(), list.links.begin(), list.links.end());
  }
  if (options.inputFile.empty() && links.size() == 1) {
    const LinkEnd end = GetLink(links.front().link, options, common);
    if (!end.json.empty()) WriteText(stdout, end.json + "\n");
    return end.exitCode;
  }
  const int exitCode = RunGetList(links, options, common);
  return exitCode == kExitSuccess && skipped > 0 ? kExitUsage : exitCode;
}

}  // namespace quorvane
