#pragma once

#include <string>

#include "ui/resolved_file.h"

namespace quorvane {

struct ResolveOptions {
  std::string resolverBase;  // UTF-8, as given
  std::string link;
  bool json = false;  // one JSON object instead of the labelled lines
};

// Sends the share link to the resolving service as the resolve button does and prints the
// four labelled lines, unless `options.json`. False, with the reason on stderr, when no download
// address was found.
[[nodiscard]] bool ResolveAndPrint(const ResolveOptions& options, ResolvedFile& resolved);

// `quorvane-cli resolve`: 0 when a download address was found, 1 otherwise. With
// `options.json` the fields are printed as one JSON object, only when an address was found.
[[nodiscard]] int RunResolve(const ResolveOptions& options);

}  // namespace quorvane
