#pragma once

#include <string>

namespace quorvane {

// Which proxy the HTTP adapters use. The default is a direct connection whatever the
// environment says: the desktop program connects directly, and only the command line fills
// this in, from its options and the environment.
struct ProxySetting {
  std::string http{};   // for http:// addresses; empty: direct
  std::string https{};  // for https:// addresses; empty: direct
  // Hosts reached directly, comma-separated ("*" for all): a name matches itself and the names
  // below it, whatever its letter case and with or without a leading dot.
  std::string noProxy{};
};

// The proxy `setting` names for `url` (an absolute http or https URL), as it was given; empty
// for a direct connection.
[[nodiscard]] std::string ProxyFor(const ProxySetting& setting, const std::string& url);

}  // namespace quorvane
