#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/common_options.h"

namespace quorvane {

struct FetchOptions {
  std::optional<std::string> post;     // a body: sent with POST
  std::vector<std::string> headers;    // header lines, "Name: value"
  std::optional<std::string> cookies;  // given, even empty: merged with the reply's
  bool noRedirect = false;
  bool include = false;  // the raw response header block before the body
  std::string url;
};

// `quorvane-cli fetch`: one page fetch; the body to stdout as bytes, the merged cookies to
// stderr. 0 when a whole, non-empty body arrived; otherwise the exit code of the cause, with the
// reason on stderr.
[[nodiscard]] int RunFetch(const FetchOptions& options, const CommonOptions& common);

}  // namespace quorvane
