#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/common_options.h"
#include "download/append_file.h"
#include "download/download_file.h"
#include "download/outcome.h"
#include "download/rate_limit.h"
#include "download/retry_policy.h"
#include "text/text.h"

namespace quorvane {

struct DownloadOptions {
  // 0 to 255; 0 means 4. Unset: 255, or 8 MiB with several connections (2 MiB held in memory).
  std::optional<int> chunkKb;
  int connections = 1;  // 1 to 16
  RetryOptions retry;
  std::int64_t limitRate = 0;  // bytes per second for all connections together; 0: no limit
  std::string referrer;
  std::string url;
  std::string file;  // UTF-8 path
};

struct DownloadEnd {
  int exitCode = 0;
  OutcomeCode transfer = OutcomeCode::kNone;
  OutcomeCode check = OutcomeCode::kNone;  // kNone when the file was not compared
  int retries = 0;                         // retries the transfer used
  int renewals = 0;                        // times the address was renewed
  std::string file;                        // UTF-8: the file the download went to
  // How it ended, in the user's language: the outcome, the system's reason where there is one,
  // and the MD5 verdict.
  std::vector<std::string> report;
};

// A download among others of a list: they share one rate limit, and it says nothing itself,
// since the list tells each file's end on a line of its own.
struct AmongOthers {
  std::shared_ptr<RateLimit> limit;  // null: none
  int jobs = 1;                      // downloads at a time
};

// What is known of the remote file before its download: its MD5, its size (-1: unknown), the
// page it was found on (the share link), and where the address came from a share, how to ask
// it for the address anew when it expires.
struct KnownFacts {
  Text md5;
  std::int64_t size = -1;
  Text pageUrl;
  std::function<AddressRenewal()> renewAddress = {};
};

// Downloads `url` into `fileUtf8` range by range, continuing what the file already holds once it
// is proven the start of the remote file (`foreignFile` says what happens otherwise), and
// prints the outcome text on stderr (the progress line too, when stderr is a terminal). More
// than one connection fetches consecutive ranges side by side, still appended in order; all of
// them together receive at most `limitRate` bytes a second (0: no limit). A known size that
// does not fit on the file's file system ends it before any request. When `known.md5` is 32
// hexadecimal digits, a complete file is then compared with it and the result printed on the
// next line; a complete file is marked with `url` and the page as where it came from. The exit code
// follows the outcome of the transfer, or of the check when there was one: see ExitCodeFor.
// With `others`, nothing is printed.
[[nodiscard]] DownloadEnd DownloadToFile(const Text& url, const Text& referrer,
                                         const std::string& fileUtf8, std::optional<int> chunkKb,
                                         int connections, const RetryOptions& retry,
                                         std::int64_t limitRate, TargetLinks links,
                                         ForeignFile foreignFile, const KnownFacts& known,
                                         const CommonOptions& common,
                                         const AmongOthers* others = nullptr);

// `quorvane-cli download`.
[[nodiscard]] int RunDownload(const DownloadOptions& options, const CommonOptions& common);

}  // namespace quorvane
