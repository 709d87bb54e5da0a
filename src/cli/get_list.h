#pragma once

#include <vector>

#include "cli/common_options.h"
#include "cli/get_subcommand.h"
#include "cli/link_list.h"

namespace quorvane {

// `get` of several links: `options.jobs` at a time, each as GetLink does, sharing one rate limit.
// Each link that ends says so on one line of stderr, and with --json its object on a line of
// stdout. The exit code is that of the first link in the list that failed, and a last line says
// how many did. Ctrl-C stops every running download as it stops one; links not yet begun are
// left.
[[nodiscard]] int RunGetList(const std::vector<ListedLink>& links, const GetOptions& options,
                             const CommonOptions& common);

}  // namespace quorvane
