#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/common_options.h"
#include "cli/download_subcommand.h"
#include "cli/path_claims.h"

namespace quorvane {

// Files downloaded at a time from a list, unless told otherwise: enough to hide each file's
// resolve and round trips behind the others' bytes, few enough to be kind to the service.
inline constexpr int kDefaultJobs = 4;

struct GetOptions {
  std::string resolverBase;
  std::string dir = ".";
  std::vector<std::string> links;  // as given on the command line
  std::string inputFile;           // UTF-8 path of a list of links; "-": standard input
  int jobs = kDefaultJobs;         // 1 to 16
  bool noVerify = false;           // for services whose MD5 is not the file's
  bool noRefresh = false;          // an address that expires ends the download
  bool json = false;               // JSON on stdout, the outcome texts on stderr
  int connections = 1;             // 1 to 16, for each file
  RetryOptions retry;
  std::int64_t limitRate = 0;  // bytes per second for all connections together; 0: no limit
};

// How one link of `get` ended.
struct LinkEnd {
  int exitCode = 0;
  std::string json;                 // its JSON object, when asked for
  std::vector<std::string> report;  // how it ended, in the user's language
  std::string file;                 // UTF-8; empty: none was written
};

// Resolves `link`, then downloads the file into the folder under its resolved name made safe,
// never through a symbolic link, and checks it against the resolved MD5. An address that stops
// working is resolved anew from the link, unless `noRefresh`. Alone (no `others`) it says as it
// goes what it does; as one of a list, it says nothing and waits until no other link of the
// list writes the same file.
[[nodiscard]] LinkEnd GetLink(const std::string& link, const GetOptions& options,
                              const CommonOptions& common, const AmongOthers* others = nullptr,
                              PathClaims* claims = nullptr);

// `quorvane-cli get`: one link as GetLink says, several (or a list) as RunGetList does. Exit
// codes as for the download.
[[nodiscard]] int RunGet(const GetOptions& options, const CommonOptions& common);

}  // namespace quorvane
