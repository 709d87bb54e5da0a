#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "download/http_request.h"
#include "download/paced_wait.h"
#include "download/rate_limit.h"
#include "download/request_state.h"
#include "fetch/proxy_setting.h"
#include "fetch/redirect_hop.h"
#include "text/text.h"

namespace quorvane {

// What a request object does whichever library carries its requests: the request's bookkeeping,
// the reading of the reply's head, the waits that keep a window painted, and the redirects it
// follows, by the page clients' rule (http and https only, never from https to http, at most
// 20). A request object over a library carries one exchange at a time (a hop) and hands its
// reply back through TakeHeaderLine, State and ReplyArrived, or Failed.
class RequestObjectBase : public HttpRequest {
 public:
  void Open(const Text& method, const Text& url, bool asynchronous) final;
  void SetRequestHeader(const Text& name, const Text& value) final;
  void Send() final;
  [[nodiscard]] int ReadyState() final;
  void WaitForResponse(int milliseconds) final;
  void Abort() final;
  [[nodiscard]] int Status() final;
  [[nodiscard]] Text StatusText() final;
  void TakeResponseBody(Bytes& body) final;
  [[nodiscard]] Text GetResponseHeader(const Text& name) final;
  [[nodiscard]] RequestFailure Failure() final;
  [[nodiscard]] ReplySoFar PartialReply() final;
  void SetBodySink(std::shared_ptr<ReplyBodySink> sink) final;

 protected:
  // `whileWaiting`, when set, is called about every kWhileWaitingPeriod of waiting, so that a
  // window stays painted; `proxy` serves every request; `rateLimit`, when set, is the rate the
  // body bytes keep to, read by the library in pieces of its size.
  RequestObjectBase(OriginReader originOf, std::function<void()> whileWaiting, ProxySetting proxy,
                    std::shared_ptr<RateLimit> rateLimit);

  // Starts a GET of `hop` (an absolute http or https URL and its "Name: value" lines). The
  // reply's body goes into State().body, its head through TakeHeaderLine.
  virtual void StartHop(const RequestHop& hop) = 0;
  // Whether a hop is under way, once what has ended of it is taken in.
  [[nodiscard]] virtual bool UnderWay() = 0;
  // Moves the hop on as far as it goes without blocking.
  virtual void Advance() = 0;
  // Blocks at most `wait`, returning as soon as the hop has moved on.
  virtual void WaitAtMost(std::chrono::steady_clock::duration wait) = 0;
  // Leaves the hop under way behind: its connection is closed and its reply never read.
  virtual void Stop() = 0;

  // One line of the reply's head, with or without its line end; a status line starts a new
  // head (after an interim reply, say).
  void TakeHeaderLine(std::string_view line);
  // The hop got its whole reply, with `status`: the final one, or a redirect to follow.
  void ReplyArrived(int status);
  // The hop ended without a reply.
  void Failed(RequestFailure why);
  // The hop's reply broke off: what it brought stays readable through PartialReply.
  void BrokeOff();
  // The code of the status line taken last; 0 before one has come.
  [[nodiscard]] int StatusSeen() const { return statusSeen_; }

  [[nodiscard]] RequestState& State() { return state_; }
  [[nodiscard]] const ProxySetting& Proxy() const { return proxy_; }
  [[nodiscard]] const std::shared_ptr<RateLimit>& Limit() const { return rateLimit_; }

 private:
  OriginReader originOf_;
  PacedWait waiting_;
  ProxySetting proxy_;
  std::shared_ptr<RateLimit> rateLimit_;
  RequestState state_;
  RequestHop hop_;
  int statusSeen_ = 0;
};

}  // namespace quorvane
