#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "download/http_request.h"
#include "fetch/proxy_setting.h"
#include "fetch/redirect_hop.h"
#include "text/text.h"

namespace quorvane {

// Plumbing both libcurl adapters share.

// libcurl's handles, each released by its own cleanup call.
template <auto Cleanup>
struct CurlDeleter {
  template <typename Handle>
  void operator()(Handle* handle) const {
    Cleanup(handle);
  }
};
using CurlEasy = std::unique_ptr<CURL, CurlDeleter<curl_easy_cleanup>>;
using CurlMulti = std::unique_ptr<CURLM, CurlDeleter<curl_multi_cleanup>>;
using CurlShare = std::unique_ptr<CURLSH, CurlDeleter<curl_share_cleanup>>;
using CurlUrl = std::unique_ptr<CURLU, CurlDeleter<curl_url_cleanup>>;
using CurlHeaderList = std::unique_ptr<curl_slist, CurlDeleter<curl_slist_free_all>>;

// Scheme, "host:port" and validity of an absolute URL, as libcurl reads it.
[[nodiscard]] Origin OriginOf(const std::string& url);

// Why no reply came, for a libcurl result.
[[nodiscard]] RequestFailure FailureOf(CURLcode result);

// Sets libcurl up for the whole program, once, before the first handle is made; false when it
// cannot be.
[[nodiscard]] bool CurlIsReady();

// The line that sends header `name` with an empty value: "Name;", since "Name:" would take the
// header away instead.
[[nodiscard]] std::string EmptyHeaderLine(std::string_view name);

// "Name: value" lines as libcurl takes them: a line with a name and nothing after its colon
// keeps its header, with an empty value.
[[nodiscard]] std::vector<std::string> CurlLines(const std::vector<std::string>& lines);

// The request's header lines for libcurl, followed by a blank "Name:" for each header libcurl
// would otherwise add on its own (a line the caller gave for the same name is still sent), so
// that exactly the caller's headers go out, plus Host. Null only when memory runs out.
[[nodiscard]] CurlHeaderList HeaderListOf(const std::vector<std::string>& lines);

// Sets the proxy `setting` chooses for `url`; an empty one also keeps libcurl from taking one
// from the environment.
void UseProxy(CURL* easy, const ProxySetting& setting, const std::string& url);

}  // namespace quorvane
