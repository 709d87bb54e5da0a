#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "fetch/proxy_setting.h"
#include "http/request_object_base.h"

namespace quorvane {

// The downloader's request object over WinHTTP. One session lives as long as the object, so
// every range of a transfer reuses the same kept-alive connection. Only GET over http and https
// is spoken, TLS is verified, the proxy is the one `proxy` names for each scheme (none by
// default, whatever the system's settings), and the request headers set are sent in their order
// after Host (WinHTTP adds "Connection: Keep-Alive"). Every request is asynchronous: each of its
// exchanges runs on a thread of its own.
//
// A transfer that fails completes with status 0, no body and the cause in Failure(). A body far
// larger than the range asked for is dropped, while the status stays. Ready states: 0 idle
// (also after Abort), 1 opened or in progress, 4 complete.
class WinHttpRequest final : public RequestObjectBase {
 public:
  explicit WinHttpRequest(std::function<void()> whileWaiting = {}, ProxySetting proxy = {},
                          std::shared_ptr<RateLimit> rateLimit = nullptr);
  WinHttpRequest(const WinHttpRequest&) = delete;
  WinHttpRequest& operator=(const WinHttpRequest&) = delete;
  ~WinHttpRequest() override;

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
