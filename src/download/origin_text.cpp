#include "download/origin_text.h"

#include <algorithm>

#include "text/code_page.h"

namespace quorvane {

namespace {

std::string MarkableAddress(const Text& address) {
  std::string utf8 = Utf8FromCp936(address);
  const bool control = std::any_of(utf8.begin(), utf8.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
  if (control) {
    return {};
  }
  // "scheme://user:password@host/…": the credentials have no place on a file.
  const std::size_t authority = utf8.find("://");
  if (authority != std::string::npos) {
    const std::size_t start = authority + 3;
    const std::size_t end = utf8.find_first_of("/?#", start);
    const std::size_t at = utf8.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
    if (at != std::string::npos && at >= start) {
      utf8.erase(start, at + 1 - start);
    }
  }
  return utf8;
}

}  // namespace

OriginUrls OriginUrlsOf(const Text& url, const Text& referrer, const Text& pageUrl) {
  return {MarkableAddress(url), MarkableAddress(pageUrl.empty() ? referrer : pageUrl)};
}

std::string ZoneIdentifierText(const OriginUrls& urls) {
  // Zone 3 is the internet.
  std::string text = "[ZoneTransfer]\r\nZoneId=3\r\n";
  if (!urls.referrer.empty()) {
    text += "ReferrerUrl=" + urls.referrer + "\r\n";
  }
  if (!urls.host.empty()) {
    text += "HostUrl=" + urls.host + "\r\n";
  }
  return text;
}

}  // namespace quorvane
