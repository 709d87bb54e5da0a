#pragma once

#include <string>

namespace quorvane {

// The proxy the user's browser takes for `url` (an absolute http or https URL): "host:port", or
// empty for a direct connection. Automatic configuration (a detected script, else the script
// the user named) comes first where the user turned it on, then the proxy the user named with
// its exceptions, then the machine's WinHTTP default. Each origin is looked up once per run.
// Detection and the script each have a few seconds; one that does not come in time is left
// out for the rest of the run. Safe to call from several threads.
[[nodiscard]] std::string SystemProxyFor(const std::string& url);

// Starts the search for a configuration script on a thread of its own, so that the first
// request finds it done; SystemProxyFor starts it too where nothing did.
void StartSystemProxySearch();

}  // namespace quorvane
