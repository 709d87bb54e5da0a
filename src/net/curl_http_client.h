#pragma once

#include <functional>
#include <memory>

#include "fetch/page_client_base.h"
#include "fetch/proxy_setting.h"

namespace quorvane {

// The page fetch's HTTP client over libcurl. Each request runs to its end inside Exchange,
// which calls `whileWaiting` (when set) about every 50 ms so that a window stays painted.
// Requests that let the client handle cookies share one in-memory cookie store held by this
// instance. Use it from one thread, and let `whileWaiting` start no request of its own on the
// same client.
class CurlHttpClient final : public PageClientBase {
 public:
  explicit CurlHttpClient(std::function<void()> whileWaiting = {}, ProxySetting proxy = {});
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

 private:
  [[nodiscard]] HopReply Carry(const RequestHop& hop, const ClientRequest& request,
                               const Bytes& body) override;

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvane
