#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "download/clock.h"
#include "download/http_request.h"

namespace quorvane {

// Passes every call to the real request object, and lets the user stop a transfer without
// losing the range on its way: once `stopAsked` holds, that range still has `graceMs` to
// arrive (and be appended), then `giveUp` is called, which aborts the transfer. A range that
// arrived in time is the last one: the next range is not asked for, `giveUp` is called instead.
// Given the downloader's Abort as `giveUp`, the transfer ends with "用户中止了下载". Without it a
// stalled server would hold the stop back until the request's own time-out.
class StoppableRequest : public HttpRequest {
 public:
  StoppableRequest(std::shared_ptr<HttpRequest> inner, std::function<bool()> stopAsked,
                   std::function<void()> giveUp, std::int64_t graceMs,
                   std::shared_ptr<Clock> clock);

  void Open(const Text& method, const Text& url, bool asynchronous) override;
  void SetRequestHeader(const Text& name, const Text& value) override;
  void Send() override;
  [[nodiscard]] int ReadyState() override;
  void WaitForResponse(int milliseconds) override;
  void Abort() override;
  [[nodiscard]] int Status() override;
  [[nodiscard]] Text StatusText() override;
  void TakeResponseBody(Bytes& body) override;
  [[nodiscard]] Text GetResponseHeader(const Text& name) override;
  [[nodiscard]] RequestFailure Failure() override;
  [[nodiscard]] std::int64_t BytesReceived() override;
  [[nodiscard]] bool HeldByRateLimit() override;
  [[nodiscard]] ReplySoFar PartialReply() override;
  void SetBodySink(std::shared_ptr<ReplyBodySink> sink) override;

 private:
  std::shared_ptr<HttpRequest> inner_;
  std::function<bool()> stopAsked_;
  std::function<void()> giveUp_;
  std::int64_t graceMs_;
  std::shared_ptr<Clock> clock_;
  std::optional<std::int64_t> stopSeenAt_;
};

}  // namespace quorvane
