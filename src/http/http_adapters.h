#pragma once

#include <functional>
#include <memory>

#include "download/http_request.h"
#include "download/rate_limit.h"
#include "fetch/page_client_base.h"
#include "fetch/proxy_setting.h"

namespace quorvane {

// The HTTP adapters of the platform the program is built for: libcurl, or WinHTTP on Windows.
// Both keep the same rules, take the same proxy setting and report failures the same way.
// `whileWaiting`, when set, is called about every 50 ms while a request waits, so that a window
// stays painted.

// The page fetch's client.
[[nodiscard]] std::unique_ptr<PageClientBase> MakePageClient(
    std::function<void()> whileWaiting = {}, ProxySetting proxy = {});

// The downloader's request object: one kept-alive connection for every range of a transfer.
// With `rateLimit`, its body bytes keep to the rate together with those of every request object
// that shares it.
[[nodiscard]] std::shared_ptr<HttpRequest> MakeRequestObject(
    std::function<void()> whileWaiting = {}, ProxySetting proxy = {},
    std::shared_ptr<RateLimit> rateLimit = nullptr);

}  // namespace quorvane
