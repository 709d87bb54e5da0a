#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "download/http_request.h"
#include "download/request_state.h"
#include "fetch/proxy_setting.h"
#include "text/text.h"

namespace quorvane {

// The downloader's request object over WinHTTP. One session lives as long as the object, so
// every range of a transfer reuses the same kept-alive connection. Only GET over http and https
// is spoken (redirects included, at most ten), TLS is verified, the proxy is the one `proxy`
// names for each scheme (none by default, whatever the system's settings), and the request
// headers set are sent in their order after Host (WinHTTP adds "Connection: Keep-Alive"). Every
// request is asynchronous: Send starts it on a thread of its own.
//
// A transfer that fails completes with status 0, no body and the cause in Failure(). A body far
// larger than the range asked for is dropped, while the status stays. Ready states: 0 idle
// (also after Abort), 1 opened or in progress, 4 complete.
class WinHttpRequest final : public HttpRequest {
 public:
  // `whileWaiting`, when set, is called about every 50 ms of waiting inside WaitForResponse,
  // so that a window stays painted during a long transfer.
  explicit WinHttpRequest(std::function<void()> whileWaiting = {}, ProxySetting proxy = {});
  WinHttpRequest(const WinHttpRequest&) = delete;
  WinHttpRequest& operator=(const WinHttpRequest&) = delete;
  ~WinHttpRequest() override;

  void Open(const Text& method, const Text& url, bool asynchronous) override;
  void SetRequestHeader(const Text& name, const Text& value) override;
  void Send() override;
  [[nodiscard]] int ReadyState() override;
  void WaitForResponse(int milliseconds) override;
  void Abort() override;
  [[nodiscard]] int Status() override;
  [[nodiscard]] Text StatusText() override;
  [[nodiscard]] Bytes ResponseBody() override;
  [[nodiscard]] Text GetResponseHeader(const Text& name) override;
  [[nodiscard]] RequestFailure Failure() override;

  static constexpr std::int64_t kBodySlack = RequestState::kBodySlack;

 private:
  struct Transfer;
  std::unique_ptr<Transfer> transfer_;
};

}  // namespace quorvane
