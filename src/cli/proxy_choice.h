#pragma once

#include <optional>
#include <string>

#include "fetch/proxy_setting.h"

namespace quorvane {

// The proxy as curl users expect it: `proxyOption` (--proxy) for every address, otherwise
// http_proxy for http and https_proxy for https; `noProxyOption` (--noproxy), otherwise
// no_proxy, names the hosts reached directly. Each variable is read in lower case first, then
// in upper case. When neither the option nor a variable names a proxy, the system's is used
// where the platform has one (Windows).
[[nodiscard]] ProxySetting ChooseProxy(const std::optional<std::string>& proxyOption,
                                       const std::optional<std::string>& noProxyOption);

}  // namespace quorvane
