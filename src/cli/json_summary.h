#pragma once

#include <string>

#include "download/outcome.h"
#include "vocabulary/resolved_file.h"

namespace quorvane {

// A stable lower-case name for `code` ("complete", "cannot_connect"): scripts test these, so a
// name never changes once given.
[[nodiscard]] const char* OutcomeCodeName(OutcomeCode code);

// What became of the comparison with the MD5 the resolving service stated.
enum class Md5Verdict {
  kMatch,
  kMismatch,
  kUnreadable,
  kSkipped,    // --no-verify, or the download did not complete
  kNotStated,  // the service gave no 32-digit MD5
};

[[nodiscard]] const char* Md5VerdictName(Md5Verdict verdict);

// `resolve --json`: one line holding one JSON object with the resolved name, size, md5 and
// address as UTF-8 strings (null where the reply had none).
[[nodiscard]] std::string ResolveJson(const ResolvedFile& resolved);

// How one link of `get` ended.
struct GetSummary {
  std::string link;  // as given
  const ResolvedFile& resolved;
  std::string file;     // UTF-8; empty: none was written
  const char* outcome;  // an OutcomeCodeName, or "no_address" for a resolve that gave none
  Md5Verdict verdict = Md5Verdict::kSkipped;
  int retries = 0;
  int refreshes = 0;
  double seconds = 0;
};

// `get --json`, one line per link: the link, the resolved fields (of the last resolve), then the
// file's path, the outcome, the MD5 verdict, the number of retries the transfer used, how many
// times its address was refreshed from the share link, and the seconds from the resolve to the
// end.
[[nodiscard]] std::string GetJson(const GetSummary& summary);

}  // namespace quorvane
