/*
 * Forwards requests to an inner object and steps in at two points, Send and WaitForResponse, once
 * a stop is asked for. Send then calls the give-up routine instead of starting a request.
 * WaitForResponse lets the running request go on until its grace is used up, measured from the
 * first wait that saw the stop.
 */
#include "download/stoppable_request.h"

#include <algorithm>
#include <utility>

namespace quorvane {

StoppableRequest::StoppableRequest(std::shared_ptr<HttpRequest> inner,
                                   std::function<bool()> stopAsked, std::function<void()> giveUp,
                                   std::int64_t graceMs, std::shared_ptr<Clock> clock)
    : inner_(std::move(inner)),
      stopAsked_(std::move(stopAsked)),
      giveUp_(std::move(giveUp)),
      graceMs_(graceMs),
      clock_(std::move(clock)) {}

void StoppableRequest::Open(const Text& method, const Text& url, bool asynchronous) {
  inner_->Open(method, url, asynchronous);
}

void StoppableRequest::SetRequestHeader(const Text& name, const Text& value) {
  inner_->SetRequestHeader(name, value);
}

void StoppableRequest::Send() {
  // Each request starts with its full grace; a time left from an earlier one would cut it short.
  stopSeenAt_.reset();
  if (stopAsked_()) {
    // Every range asked for before the stop has been appended.
    giveUp_();
    return;
  }
  inner_->Send();
}

int StoppableRequest::ReadyState() {
  return inner_->ReadyState();
}

void StoppableRequest::WaitForResponse(int milliseconds) {
  if (!stopAsked_()) {
    inner_->WaitForResponse(milliseconds);
    return;
  }
  const std::int64_t now = clock_->NowMs();
  // Only the first sighting is kept: renewing it on every wait would push the end of the grace
  // back for ever.
  if (!stopSeenAt_) {
    stopSeenAt_ = now;
  }
  // Stop seen at 5000 with a grace of 3000: at 7500, 500 are left, and a wait of 1000 is cut to
  // 500. At 8000 nothing is left and the request is given up.
  const std::int64_t left = *stopSeenAt_ + graceMs_ - now;
  if (left <= 0) {
    giveUp_();
    return;
  }
  // The smaller value is never above the int passed in, so the cast loses nothing.
  inner_->WaitForResponse(static_cast<int>(std::min<std::int64_t>(milliseconds, left)));
}

void StoppableRequest::Abort() {
  inner_->Abort();
}

int StoppableRequest::Status() {
  return inner_->Status();
}

Text StoppableRequest::StatusText() {
  return inner_->StatusText();
}

void StoppableRequest::TakeResponseBody(Bytes& body) {
  inner_->TakeResponseBody(body);
}

Text StoppableRequest::GetResponseHeader(const Text& name) {
  return inner_->GetResponseHeader(name);
}

RequestFailure StoppableRequest::Failure() {
  return inner_->Failure();
}

std::int64_t StoppableRequest::BytesReceived() {
  return inner_->BytesReceived();
}

bool StoppableRequest::HeldByRateLimit() {
  return inner_->HeldByRateLimit();
}

ReplySoFar StoppableRequest::PartialReply() {
  return inner_->PartialReply();
}

void StoppableRequest::SetBodySink(std::shared_ptr<ReplyBodySink> sink) {
  inner_->SetBodySink(std::move(sink));
}

}  // namespace quorvane
