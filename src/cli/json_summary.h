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

// `get --json`: the resolved fields (of the last resolve), then the file's path, the transfer's
// outcome, the MD5 verdict, the number of retries the transfer used and how many times its
// address was refreshed from the share link.
[[nodiscard]] std::string GetJson(const ResolvedFile& resolved, const std::string& fileUtf8,
                                  OutcomeCode transfer, Md5Verdict verdict, int retries,
                                  int refreshes);

}  // namespace quorvane
