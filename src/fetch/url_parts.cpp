/*
 * Cuts host, port and path out of a URL by searching its text. UrlHost lowers the URL and picks
 * one of two ways to find the host, depending on whether `levels` is given; UrlPort and UrlPath
 * build on its result. Text positions count from 1, and -1 means not found.
 */
#include "fetch/url_parts.h"

namespace quorvane {

namespace {

Text HostByScheme(Text url, bool mainDomainOnly) {
  // The added slash gives TextBetween an end mark when the URL stops after the host.
  if (TextRight(url, 1) != "/") url += "/";
  Text host;
  if (TextLeft(url, 8) == "https://") {
    host = TextBetween(url, "https://", "/");
  } else {
    if (FindText(url, "http://") == -1) url = Concat("http://", url);
    // The first "http://" anywhere counts, even one inside a query.
    host = TextBetween(url, "http://", "/");
  }
  if (mainDomainOnly) {
    const TextArray labels = SplitText(host, ".");
    const int count = ItemCount(labels);
    if (count > 1) host = Concat(labels[count - 2], ".", labels[count - 1]);
  }
  return host;
}

Text HostByLevels(const Text& url, bool mainDomainOnly, int levels) {
  Text host = ReplaceText(url, "http://", {}, 1, std::nullopt, true);
  host = ReplaceText(host, "https://", {}, 1, std::nullopt, true);
  const int slash = FindText(host, "/");
  if (slash != -1) host = TextLeft(host, slash - 1);
  const int length = TextLength(host);
  // Starting at `length` never counts a dot in the last character.
  int searchEnd = length;
  // Each round moves searchEnd one dot to the left. In "a.b.example.com" (15 characters, dots at
  // 2, 4 and 12), levels 1 puts it at 12, so `dot` becomes 4 and `dotBefore` 2: the result is
  // "b.example.com", or "example.com" with mainDomainOnly.
  for (int i = 0; i < levels && searchEnd != -1; ++i) {
    searchEnd = FindTextReverse(host, ".", searchEnd);
  }
  const int dot = FindTextReverse(host, ".", searchEnd);
  if (mainDomainOnly) return TextRight(host, length - dot);
  if (dot == -1) return host;
  const int dotBefore = FindTextReverse(host, ".", dot);
  return dotBefore == -1 ? host : TextRight(host, length - dotBefore);
}

}  // namespace

Text UrlHost(const Text& url, bool mainDomainOnly, bool keepPort, std::optional<int> levels) {
  const Text lower = ToLowerCase(url);
  Text host =
      levels ? HostByLevels(lower, mainDomainOnly, *levels) : HostByScheme(lower, mainDomainOnly);
  if (keepPort) return host;
  const int colon = FindText(host, ":");
  return colon == -1 ? host : TextLeft(host, colon - 1);
}

int UrlPort(const Text& url) {
  const Text host = UrlHost(url, false, true);
  const int colon = FindTextReverse(host, ":");
  if (colon == -1) return TextLeft(ToLowerCase(url), 5) == "https" ? 443 : 80;
  // In "example.com:8080" the colon is at 12 of 16, which leaves the last 4 characters.
  return TextToInteger(TextRight(host, TextLength(host) - colon));
}

Text UrlPath(const Text& url) {
  const int hostAt = FindText(url, UrlHost(url), 1, true);
  const int slashAt = FindText(url, "/", hostAt, true);
  if (slashAt == -1) return "/";
  return TextRight(url, TextLength(url) - slashAt + 1);
}

}  // namespace quorvane
