#pragma once

#include <string>

namespace quorvane {

// The proxy the user's browser takes for `url` (an absolute http or https URL): "host:port", or
// empty for a direct connection. Automatic configuration (detected, or a script's address)
// comes first where the user turned it on, then the proxy the user named with its exceptions,
// then the machine's WinHTTP default. Each origin is looked up once per run: detection may take
// seconds. Safe to call from several threads.
[[nodiscard]] std::string SystemProxyFor(const std::string& url);

}  // namespace quorvane
