/*
 * Picks libcurl as the implementation behind the program's HTTP interfaces. Each call builds a new
 * object and moves both arguments into it; callers see only the base types.
 */
#include "http/http_adapters.h"

#include <utility>

#include "net/curl_http_client.h"
#include "net/curl_http_request.h"

namespace quorvane {

std::unique_ptr<PageClientBase> MakePageClient(std::function<void()> whileWaiting,
                                               ProxySetting proxy) {
  return std::make_unique<CurlHttpClient>(std::move(whileWaiting), std::move(proxy));
}

std::shared_ptr<HttpRequest> MakeRequestObject(std::function<void()> whileWaiting,
                                               ProxySetting proxy) {
  return std::make_shared<CurlHttpRequest>(std::move(whileWaiting), std::move(proxy));
}

}  // namespace quorvane
