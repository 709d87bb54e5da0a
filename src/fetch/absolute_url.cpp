/*
 * Builds the URLs that requests go to, from a typed address or from a redirect. RequestUrl checks
 * scheme, host and port piece by piece and gives nothing if one fails. AbsoluteUrl splits base and
 * reference into the same four parts, fills what the reference lacks from the base, and joins them
 * again. Both end in EncodeRequestUrl, the first for the path and query alone, the second for the
 * joined URL.
 */
#include "fetch/absolute_url.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "fetch/safe_request_text.h"

namespace quorvane {

namespace {

// Neither "@" nor brackets pass, so an address with a user name or a bracketed IPv6 host is
// refused. The cast is needed because isalnum is undefined for negative char values.
bool IsHostName(std::string_view host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
  });
}

bool IsPort(std::string_view port) {
  // At most five digits reach stoi, so it cannot overflow and throw; 99999 is still converted,
  // then refused by the range below.
  if (port.empty() || port.size() > 5) return false;
  if (!std::all_of(port.begin(), port.end(),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
    return false;
  }
  const int number = std::stoi(std::string(port));
  return number >= 1 && number <= 65535;
}

// The length of a scheme and its ":" at the start of `url`, 0 when there is none.
std::size_t SchemeLength(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == 0 || colon == std::string_view::npos ||
      std::isalpha(static_cast<unsigned char>(url[0])) == 0) {
    return 0;
  }
  // A character that no scheme may hold means the colon belongs to something else: "a/b:c" has no
  // scheme, while "host:80" counts as having the scheme "host:".
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = url[i];
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.') {
      return 0;
    }
  }
  return colon + 1;
}

// A path with its "." and ".." segments worked out; one that climbs above the root stays at it.
std::string WithoutDotSegments(std::string_view path) {
  std::vector<std::string_view> kept;
  std::size_t start = path.starts_with('/') ? 1 : 0;
  bool endsInFolder = false;
  // The bound includes the size itself, so a path ending in "/" yields a last empty segment and
  // keeps its slash: "/a/" stays "/a/".
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    endsInFolder = segment == "." || segment == "..";
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (segment != ".") {
      kept.push_back(segment);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string_view segment : kept) {
    result += '/';
    result += segment;
  }
  // A path that ended in a dot segment names a folder: "/a/b/.." leaves "/a" and becomes "/a/".
  if (endsInFolder || result.empty()) result += '/';
  return result;
}

// Each part keeps its delimiters, so joining the four in order gives the URL back without its
// fragment.
struct Parts {
  std::string scheme;     // with its ":"
  std::string authority;  // with its "//"; empty when there is none
  std::string path;
  std::string query;  // with its "?"; empty when there is none
};

Parts Split(std::string_view url) {
  Parts parts;
  // The fragment goes first, so that a ":", "/" or "?" inside it is not taken for a delimiter.
  url = url.substr(0, url.find('#'));
  const std::size_t schemeLength = SchemeLength(url);
  parts.scheme = url.substr(0, schemeLength);
  url.remove_prefix(schemeLength);
  if (url.starts_with("//")) {
    const std::size_t end = std::min(url.find_first_of("/?", 2), url.size());
    parts.authority = url.substr(0, end);
    url.remove_prefix(end);
  }
  const std::size_t query = std::min(url.find('?'), url.size());
  parts.path = url.substr(0, query);
  parts.query = url.substr(query);
  return parts;
}

}  // namespace

std::optional<std::string> RequestUrl(const Text& url) {
  std::string_view rest = url;
  std::string scheme = "http";
  if (const std::size_t separator = rest.find("://");
      separator != std::string_view::npos && SchemeLength(rest) == separator + 1) {
    scheme = ToLowerCase(Text(rest.substr(0, separator)));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    rest.remove_prefix(separator + 3);
  }
  const std::size_t pathStart = std::min(rest.find('/'), rest.size());
  const std::string_view authority = rest.substr(0, pathStart);
  const std::size_t colon = authority.rfind(':');
  const std::string_view host = authority.substr(0, colon);
  const std::string_view port =
      colon == std::string_view::npos ? std::string_view() : authority.substr(colon + 1);
  // A colon with nothing after it is refused too, since an empty port is no port.
  if (!IsHostName(host) || (colon != std::string_view::npos && !IsPort(port))) {
    return std::nullopt;
  }
  const std::string_view path = rest.substr(pathStart);
  return Concat(scheme, "://", ToLowerCase(Text(host)), port.empty() ? "" : ":", Text(port),
                path.empty() ? Text("/") : EncodeRequestUrl(Text(path)));
}

std::string AbsoluteUrl(const std::string& base, const std::string& reference) {
  const Parts from = Split(base);
  if (reference.empty() || from.scheme.empty() || from.authority.empty()) return {};
  Parts to = Split(reference);
  if (!to.scheme.empty()) {
    to.path = WithoutDotSegments(to.path);
  } else if (!to.authority.empty()) {
    to.scheme = from.scheme;
    to.path = WithoutDotSegments(to.path);
  } else {
    to.scheme = from.scheme;
    to.authority = from.authority;
    if (to.path.empty()) {
      to.path = from.path;
      // "#f" alone keeps the query too; "?q" replaces it.
      if (to.query.empty() && reference.find('?') == std::string::npos) to.query = from.query;
    } else if (to.path.starts_with('/')) {
      to.path = WithoutDotSegments(to.path);
    } else {
      // With the base path "/a/b", "../x" becomes "/a/../x" and then "/x". Without a slash in the
      // base path, npos + 1 wraps to 0 and the folder is empty, hence the "/" in its place.
      const std::string folder = from.path.substr(0, from.path.rfind('/') + 1);
      to.path = WithoutDotSegments((folder.empty() ? "/" : folder) + to.path);
    }
  }
  if (to.path.empty()) to.path = "/";
  return EncodeRequestUrl(Concat(to.scheme, to.authority, to.path, to.query));
}

}  // namespace quorvane
