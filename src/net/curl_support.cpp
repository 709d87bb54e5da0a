#include "net/curl_support.h"

namespace quorvane {

bool CurlIsReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

std::string EmptyHeaderLine(std::string_view name) {
  return std::string(name) + ";";
}

CurlHeaderList HeaderListOf(const std::vector<std::string>& lines) {
  CurlHeaderList list;
  const auto append = [&list](const char* line) {
    curl_slist* grown = curl_slist_append(list.get(), line);
    if (grown == nullptr) return false;
    (void)list.release();
    list.reset(grown);
    return true;
  };
  for (const std::string& line : lines) {
    if (!append(line.c_str())) return nullptr;
  }
  for (const char* ownHeader : {"Accept:", "Expect:", "Proxy-Connection:"}) {
    if (!append(ownHeader)) return nullptr;
  }
  return list;
}

void UseProxy(CURL* easy, const ProxySetting& setting, std::string_view url) {
  const bool secure =
      url.size() >= 8 && (url.substr(0, 8) == "https://" || url.substr(0, 8) == "HTTPS://");
  const std::string& proxy = secure ? setting.https : setting.http;
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_NOPROXY,
                   setting.noProxy.empty() ? nullptr : setting.noProxy.c_str());
}

}  // namespace quorvane
