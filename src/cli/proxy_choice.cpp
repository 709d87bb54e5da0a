/*
 * Builds the proxy setting by letting a given option win over the environment. An option counts as
 * given even when its text is empty, so an empty value still keeps the variables from being read.
 */
#include "cli/proxy_choice.h"

#include <cstdlib>

namespace quorvane {

namespace {

std::string Environment(const char* lowerCase, const char* upperCase) {
  for (const char* name : {lowerCase, upperCase}) {
    // A variable set to an empty string counts as unset, so the upper-case name still gets its
    // turn.
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
      return value;
    }
  }
  return {};
}

}  // namespace

ProxySetting ChooseProxy(const std::optional<std::string>& proxyOption,
                         const std::optional<std::string>& noProxyOption) {
  ProxySetting setting;
  if (proxyOption) {
    setting.http = *proxyOption;
    setting.https = *proxyOption;
  } else {
    setting.http = Environment("http_proxy", "HTTP_PROXY");
    setting.https = Environment("https_proxy", "HTTPS_PROXY");
  }
  setting.noProxy = noProxyOption ? *noProxyOption : Environment("no_proxy", "NO_PROXY");
  // Only when the user named no proxy at all; "-x ''" asks for none.
  setting.system = !proxyOption && setting.http.empty() && setting.https.empty();
  return setting;
}

}  // namespace quorvane
