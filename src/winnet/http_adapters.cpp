/*
 * Ties the program's two HTTP factory functions to WinHTTP, handing out the client and the request
 * object behind their general types, the first with a single owner and the second shared.
 */
#include "http/http_adapters.h"

#include <utility>

#include "winnet/win_http_client.h"
#include "winnet/win_http_request.h"

namespace quorvane {

std::unique_ptr<PageClientBase> MakePageClient(std::function<void()> whileWaiting,
                                               ProxySetting proxy) {
  return std::make_unique<WinHttpClient>(std::move(whileWaiting), std::move(proxy));
}

std::shared_ptr<HttpRequest> MakeRequestObject(std::function<void()> whileWaiting,
                                               ProxySetting proxy) {
  return std::make_shared<WinHttpRequest>(std::move(whileWaiting), std::move(proxy));
}

}  // namespace quorvane
