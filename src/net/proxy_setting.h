#pragma once

#include <string>

namespace quorvane {

// Which proxy the curl adapters use. The default is a direct connection whatever the
// environment says: the desktop program connects directly, and only the command line fills
// this in, from its options and the environment.
struct ProxySetting {
  std::string http;   // for http:// addresses; empty: direct
  std::string https;  // for https:// addresses; empty: direct
  // Hosts reached directly, comma-separated, in libcurl's no-proxy form ("*" for all).
  std::string noProxy;
};

}  // namespace quorvane
