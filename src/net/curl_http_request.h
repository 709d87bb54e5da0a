#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "fetch/proxy_setting.h"
#include "http/request_object_base.h"

namespace quorvane {

// The downloader's request object over libcurl's multi interface. One easy handle lives as long
// as the object and goes through one multi handle, so every range of a transfer reuses the same
// kept-alive connection. Only GET over http and https is spoken, TLS is verified, the proxy is
// the one `proxy` names for each address (none by default), and exactly the request headers set
// are sent, plus Host. Every request is asynchronous: Send only starts it.
//
// A transfer that fails (an address that is not http or https, no connection, a dropped
// connection, a broken reply) completes with status 0, no body and the cause in Failure(), so
// the caller learns at once instead of waiting out its time-out; what a reply that broke off had
// brought stays readable through PartialReply. A body far larger than the range asked for is
// dropped, while the status stays. Ready states: 0 idle (also after Abort), 1
// opened or in progress, 4 complete.
class CurlHttpRequest final : public RequestObjectBase {
 public:
  explicit CurlHttpRequest(std::function<void()> whileWaiting = {}, ProxySetting proxy = {},
                           std::shared_ptr<RateLimit> rateLimit = nullptr);
  CurlHttpRequest(const CurlHttpRequest&) = delete;
  CurlHttpRequest& operator=(const CurlHttpRequest&) = delete;
  ~CurlHttpRequest() override;

 public:
  [[nodiscard]] std::int64_t BytesReceived() override;
  [[nodiscard]] bool HeldByRateLimit() override;

 private:
  void StartHop(const RequestHop& hop) override;
  [[nodiscard]] bool UnderWay() override;
  void Advance() override;
  void WaitAtMost(std::chrono::steady_clock::duration wait) override;
  void Stop() override;

  struct Transfer;
  std::unique_ptr<Transfer> transfer_;
};

}  // namespace quorvane
