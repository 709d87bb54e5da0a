#include "fetch/proxy_setting.h"

#include <string_view>

#include "text/text.h"

namespace quorvane {

namespace {

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool Exempt(const std::string& noProxy, const std::string& host) {
  for (std::size_t start = 0; start <= noProxy.size();) {
    const std::size_t end = std::min(noProxy.find(',', start), noProxy.size());
    std::string_view entry = TrimBlanks(std::string_view(noProxy).substr(start, end - start));
    if (entry == "*") return true;
    if (entry.starts_with('.')) entry.remove_prefix(1);
    const std::string name = ToLowerCase(std::string(entry));
    if (!name.empty() && (host == name || host.ends_with("." + name))) return true;
    start = end + 1;
  }
  return false;
}

// The host of an absolute URL, lower case, without brackets around an IPv6 address.
std::string HostOf(std::string_view url) {
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return {};
  std::string_view authority = url.substr(schemeEnd + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  authority = authority.substr(
      authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
  if (authority.starts_with('['))
    return ToLowerCase(std::string(authority.substr(1, authority.find(']') - 1)));
  return ToLowerCase(std::string(authority.substr(0, authority.rfind(':'))));
}

}  // namespace

std::string ProxyFor(const ProxySetting& setting, const std::string& url) {
  const bool secure = ToLowerCase(url.substr(0, 8)) == "https://";
  const std::string& proxy = secure ? setting.https : setting.http;
  if (proxy.empty() || Exempt(setting.noProxy, HostOf(url))) return {};
  return proxy;
}

}  // namespace quorvane
