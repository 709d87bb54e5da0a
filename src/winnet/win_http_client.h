#pragma once

#include <functional>
#include <memory>

#include "fetch/page_client_base.h"
#include "fetch/proxy_setting.h"

namespace quorvane {

// The page fetch's HTTP client over WinHTTP. Each request runs to its end inside Exchange,
// which calls `whileWaiting` (when set) about every 50 ms so that a window stays painted.
// Requests that let the client handle cookies share the cookies of this instance's WinHTTP
// session. Use it from one thread, and let `whileWaiting` start no request of its own on the
// same client.
class WinHttpClient final : public PageClientBase {
 public:
  explicit WinHttpClient(std::function<void()> whileWaiting = {}, ProxySetting proxy = {});
  ~WinHttpClient() override;
  WinHttpClient(const WinHttpClient&) = delete;
  WinHttpClient& operator=(const WinHttpClient&) = delete;

 private:
  [[nodiscard]] HopReply Carry(const RequestHop& hop, const ClientRequest& request,
                               const Bytes& body) override;

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvane
