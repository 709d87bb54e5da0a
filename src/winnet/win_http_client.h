#pragma once

#include <functional>
#include <memory>

#include "fetch/page_client_base.h"
#include "fetch/proxy_setting.h"
#include "text/text.h"

namespace quorvane {

// The page fetch's HTTP client over WinHTTP. Each request runs to its end inside Send, which
// calls `whileWaiting` (when set) about every 50 ms so that a window stays painted. Requests
// that let the client handle cookies share the cookies of this instance's WinHTTP session.
// Only http and https are spoken, for redirects too. Use it from one thread, and let
// `whileWaiting` start no request of its own on the same client.
class WinHttpClient final : public PageClientBase {
 public:
  // `proxy` serves the requests whose Open named no proxy of their own.
  explicit WinHttpClient(std::function<void()> whileWaiting = {}, ProxySetting proxy = {});
  ~WinHttpClient() override;
  WinHttpClient(const WinHttpClient&) = delete;
  WinHttpClient& operator=(const WinHttpClient&) = delete;

  [[nodiscard]] bool Open(const Text& agent, const Text& proxy) override;
  void Send(const Text& headers, const Bytes& body) override;
  [[nodiscard]] Bytes TakeBody() override;
  void CloseRequest() override;
  void Close() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvane
