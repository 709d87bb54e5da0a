/*
 * Helpers for the libcurl adapters: they reduce a URL to its origin, sort libcurl's result codes
 * into request failures, build header lists and set the proxy. Header lines go through CurlLines
 * before HeaderListOf, because libcurl reads a line with nothing after its colon as an order to
 * leave that header out. Both adapters ask CurlIsReady before they create a handle.
 */
#include "net/curl_support.h"

namespace quorvane {

Origin OriginOf(const std::string& url) {
  Origin origin;
  CurlUrl handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return origin;
  }
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(handle.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    origin.valid = true;
    origin.scheme = scheme;
    origin.hostAndPort = Concat(host, ":", port);
  }
  // Parts that were not fetched are still null, which curl_free accepts.
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  return origin;
}

RequestFailure FailureOf(CURLcode result) {
  switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL:  // also a redirect to another scheme
    case CURLE_URL_MALFORMAT:
      return RequestFailure::kUnsupportedAddress;
    case CURLE_COULDNT_RESOLVE_HOST:
      return RequestFailure::kHostNotFound;
    case CURLE_COULDNT_CONNECT:
      return RequestFailure::kCannotConnect;
    // No other time-out is set than the one of the connection phase.
    case CURLE_OPERATION_TIMEDOUT:
      return RequestFailure::kConnectTimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return RequestFailure::kTlsFailed;
    default:
      return RequestFailure::kReplyBroken;
  }
}

bool CurlIsReady() {
  // Runs once, on the first call; a failure is remembered and not tried again.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

std::string EmptyHeaderLine(std::string_view name) {
  return std::string(name) + ";";
}

std::vector<std::string> CurlLines(const std::vector<std::string>& lines) {
  std::vector<std::string> given;
  for (const std::string& line : lines) {
    const int colon = FindText(line, ":");
    // FindText counts from 1: in "X-Test: " the colon is at 7, only a blank follows, and the line
    // becomes "X-Test;", which libcurl sends as a header without a value.
    if (colon > 1 && TrimSpaces(TextRight(line, TextLength(line) - colon)).empty()) {
      given.push_back(EmptyHeaderLine(TextLeft(line, colon - 1)));
    } else {
      given.push_back(line);
    }
  }
  return given;
}

CurlHeaderList HeaderListOf(const std::vector<std::string>& lines) {
  CurlHeaderList list;
  const auto append = [&list](const char* line) {
    curl_slist* grown = curl_slist_append(list.get(), line);
    if (grown == nullptr) return false;
    (void)list.release();
    // Appending to a list that is not empty returns the same head, so ownership was released
    // first; otherwise reset would free the list it is given.
    list.reset(grown);
    return true;
  };
  for (const std::string& line : lines) {
    if (!append(line.c_str())) return nullptr;
  }
  // A bare name with a colon stops libcurl from adding this header by itself.
  for (const char* ownHeader : {"Accept:", "Expect:", "Proxy-Connection:"}) {
    if (!append(ownHeader)) return nullptr;
  }
  return list;
}

void UseProxy(CURL* easy, const ProxySetting& setting, const std::string& url) {
  const std::string proxy = ProxyFor(setting, url);
  // Set even when empty, which keeps libcurl from taking a proxy from the environment.
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_NOPROXY, nullptr);
}

}  // namespace quorvane
