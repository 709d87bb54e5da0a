#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorvane {

// Which proxy the HTTP adapters use. The default is a direct connection whatever the
// environment says; the command line fills this in from its options and the environment, and
// asks for the system's proxy where they name none; the Windows window always asks for it.
struct ProxySetting {
  std::string http{};   // for http:// addresses; empty: direct
  std::string https{};  // for https:// addresses; empty: direct
  // Hosts reached directly, comma-separated ("*" for all): a name matches itself and the names
  // below it, whatever its letter case and with or without a leading dot.
  std::string noProxy{};
  // With no proxy named above, the system's proxy as the user's browser has it, where the
  // platform keeps one (Windows); elsewhere this changes nothing.
  bool system = false;
};

// The proxy `setting` names for `url` (an absolute http or https URL), as it was given; empty
// for a direct connection. A host that noProxy exempts is reached directly even when the setting
// asks for the system's proxy, which `systemProxy` gives for a URL (none: direct).
[[nodiscard]] std::string ProxyFor(
    const ProxySetting& setting, const std::string& url,
    const std::function<std::string(const std::string& url)>& systemProxy = {});

// The proxy a setting in the form Windows keeps gives `url`, empty for a direct connection.
// `proxyList` holds entries separated by ";" or blanks: "host:port" for every scheme, or
// "http=host:port" and "https=host:port" for one. `bypassList` names hosts reached directly, in
// the same separators: "*" stands for any characters, "<local>" for every name without a dot;
// the loopback host is always reached directly unless the list holds "<-loopback>".
[[nodiscard]] std::string ListedProxyFor(std::string_view proxyList, std::string_view bypassList,
                                         const std::string& url);

}  // namespace quorvane
