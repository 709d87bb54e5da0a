#pragma once

#include <cstdint>
#include <string>

#include "cli/common_options.h"

namespace quorvane {

struct GetOptions {
  std::string resolverBase;
  std::string dir = ".";
  std::string link;
  bool noVerify = false;   // for services whose MD5 is not the file's
  bool noRefresh = false;  // an address that expires ends the download
  bool json = false;       // a JSON summary on stdout, the outcome texts on stderr
  int connections = 1;     // 1 to 16
  RetryOptions retry;
  std::int64_t limitRate = 0;  // bytes per second for all connections together; 0: no limit
};

// `quorvane-cli get`: resolves the link, then downloads the file into the folder under its
// resolved name made safe, never through a symbolic link, and checks it against the resolved
// MD5. An address that stops working is resolved anew from the link, unless `noRefresh`. Exit
// codes as for the download.
[[nodiscard]] int RunGet(const GetOptions& options, const CommonOptions& common);

}  // namespace quorvane
