#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "cli/common_options.h"
#include "download/outcome.h"
#include "vocabulary/resolved_file.h"

namespace quorvane {

struct ResolveOptions {
  std::string resolverBase;  // UTF-8, as given
  std::string link;
  bool json = false;  // one JSON object instead of the labelled lines
};

// The four labelled lines of a resolve, name, size, MD5 and address, in the user's language
// (UTF-8, not yet made safe for a terminal).
[[nodiscard]] std::array<std::string, 4> ResolvedFieldLines(const ResolvedFile& resolved);

// How a resolve went: exit code 0 when a download address was found; otherwise the exit code of
// the cause, the outcome that names it (kNone: a reply without an address) and the reason in the
// user's language.
struct ResolveEnd {
  int exitCode = 0;
  OutcomeCode cause = OutcomeCode::kNone;
  std::string error;
};

// Sends the share link to the resolving service as the resolve button does; prints nothing.
[[nodiscard]] ResolveEnd ResolveShare(const ResolveOptions& options, const CommonOptions& common,
                                      ResolvedFile& resolved);

// Sends the share link to the resolving service as the resolve button does and prints the
// four labelled lines to `fieldsTo` (none when null). 0 when a download address was found;
// otherwise the exit code of the cause, with the reason on stderr.
[[nodiscard]] int ResolveAndPrint(const ResolveOptions& options, const CommonOptions& common,
                                  std::FILE* fieldsTo, ResolvedFile& resolved);

// `quorvane-cli resolve`: the fields are the data asked for, so they go to stdout, as labelled
// lines or, with `options.json`, as one JSON object printed only when an address was found.
[[nodiscard]] int RunResolve(const ResolveOptions& options, const CommonOptions& common);

}  // namespace quorvane
