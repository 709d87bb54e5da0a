#pragma once

#include <functional>
#include <memory>
#include <string>

#include "fetch/http_client.h"
#include "net/proxy_setting.h"
#include "text/text.h"

namespace quorvane {

// The page fetch's HTTP client over WinHTTP. Each request runs to its end inside Send, which
// calls `whileWaiting` (when set) about every 50 ms so that a window stays painted. Requests
// that let the client handle cookies share the cookies of this instance's WinHTTP session.
// Only http and https are spoken, for redirects too. Use it from one thread, and let
// `whileWaiting` start no request of its own on the same client.
class WinHttpClient final : public HttpClient {
 public:
  // `proxy` serves the requests whose Open named no proxy of their own.
  explicit WinHttpClient(std::function<void()> whileWaiting = {}, ProxySetting proxy = {});
  ~WinHttpClient() override;
  WinHttpClient(const WinHttpClient&) = delete;
  WinHttpClient& operator=(const WinHttpClient&) = delete;

  [[nodiscard]] bool Open(const Text& agent, const Text& proxy) override;
  [[nodiscard]] bool Connect(const Text& host, int port) override;
  [[nodiscard]] bool OpenRequest(const Text& verb, const Text& path,
                                 const RequestFlags& flags) override;
  void Send(const Text& headers, const Bytes& body) override;
  [[nodiscard]] Bytes TakeBody() override;
  void QueryRawHeaders(Text& block, int bufferSize) override;
  void CloseRequest() override;
  void CloseConnection() override;
  void Close() override;

  // Why the latest request got no complete reply, in a line of English; empty when it got one.
  [[nodiscard]] std::string FailureReason() const;
  // Whether that failure came from the network (no name, no connection, no secure connection, a
  // time-out, a broken reply) rather than from the address or a limit set on the reply.
  [[nodiscard]] bool FailedInTheNetwork() const;
  // Ends the request under way at once as a failed one, without reply: for `whileWaiting`,
  // when its reply is no longer wanted.
  void Abandon();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvane
