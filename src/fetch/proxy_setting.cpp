/*
 * Decides which proxy, if any, a URL is requested through; an empty string means a direct
 * connection. ProxyFor works from the program's own setting and can fall back on a callback for
 * the system's proxy, while ListedProxyFor reads the lists of a Windows-style setting. Both reduce
 * the URL to a bare lower-case host with HostOf and test it against the exemptions before they
 * hand out a proxy.
 */
#include "fetch/proxy_setting.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace quorvane {

namespace {

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool Exempt(const std::string& noProxy, const std::string& host) {
  // The bound is "<=" so that an empty last entry is still a valid start; the pass that reaches
  // the end of the text sets start to size + 1 and stops the loop.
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
  // Brackets are handled before the port, since the last colon of an address such as "[::1]" lies
  // inside it.
  if (authority.starts_with('['))
    return ToLowerCase(std::string(authority.substr(1, authority.find(']') - 1)));
  return ToLowerCase(std::string(authority.substr(0, authority.rfind(':'))));
}

bool IsSecure(const std::string& url) {
  return ToLowerCase(url.substr(0, 8)) == "https://";
}

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.starts_with("127.");
}

// The entries of a list separated by ";" or blanks, without empty ones.
std::vector<std::string_view> ListEntries(std::string_view list) {
  std::vector<std::string_view> entries;
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = std::min(list.find_first_of("; \t", start), list.size());
    if (end > start) entries.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

// A pattern where "*" stands for any run of characters, against the whole of `text`.
bool Matches(std::string_view pattern, std::string_view text) {
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return pattern == text;
  if (!text.starts_with(pattern.substr(0, star))) return false;
  const std::string_view rest = pattern.substr(star + 1);
  for (std::size_t at = star; at <= text.size(); ++at) {
    if (Matches(rest, text.substr(at))) return true;
  }
  return false;
}

}  // namespace

std::string ProxyFor(const ProxySetting& setting, const std::string& url,
                     const std::function<std::string(const std::string& url)>& systemProxy) {
  const std::string& proxy = IsSecure(url) ? setting.https : setting.http;
  const bool useSystem = proxy.empty() && setting.system && systemProxy;
  // The exemption is settled before systemProxy is called, so an exempt host never causes a system
  // lookup.
  if ((proxy.empty() && !useSystem) || Exempt(setting.noProxy, HostOf(url))) return {};
  return useSystem ? systemProxy(url) : proxy;
}

std::string ListedProxyFor(std::string_view proxyList, std::string_view bypassList,
                           const std::string& url) {
  const std::string host = HostOf(url);
  const std::vector<std::string_view> bypass = ListEntries(bypassList);
  // This entry lifts only the built-in rule for loopback hosts; the other bypass entries still
  // apply to them.
  const bool loopbackProxied =
      std::find(bypass.begin(), bypass.end(), "<-loopback>") != bypass.end();
  if (!loopbackProxied && IsLoopback(host)) return {};
  for (const std::string_view pattern : bypass) {
    if ((pattern == "<local>" && host.find('.') == std::string::npos) ||
        Matches(ToLowerCase(std::string(pattern)), host)) {
      return {};
    }
  }
  const std::string_view scheme = IsSecure(url) ? "https=" : "http=";
  std::string forEvery;
  for (const std::string_view entry : ListEntries(proxyList)) {
    const std::string lower = ToLowerCase(std::string(entry));
    // An entry for the URL's scheme wins wherever it stands, so a general one is only remembered:
    // "p:80;https=s:81" gives "s:81" for https and "p:80" for http.
    if (lower.starts_with(scheme)) return std::string(entry.substr(scheme.size()));
    if (forEvery.empty() && entry.find('=') == std::string_view::npos) forEvery = entry;
  }
  return forEvery;
}

}  // namespace quorvane
