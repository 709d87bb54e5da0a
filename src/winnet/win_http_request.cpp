#include "winnet/win_http_request.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <utility>

#include "http/http_adapters.h"
#include "winnet/win_http_errors.h"
#include "winnet/win_http_exchange.h"

namespace quorvane {

struct WinHttpRequest::Transfer {
  // Shared with the jobs, which may outlive an aborted request.
  std::shared_ptr<SessionPool> sessions = std::make_shared<SessionPool>();
  std::shared_ptr<Job> job;
  std::shared_ptr<WinHttpExchange> exchange;
  std::shared_ptr<std::atomic<std::int64_t>> bodyBytesSoFar;
  std::shared_ptr<std::atomic<bool>> heldByRate;
};

WinHttpRequest::WinHttpRequest(std::function<void()> whileWaiting, ProxySetting proxy,
                               std::shared_ptr<RateLimit> rateLimit)
    : RequestObjectBase(OriginOf, std::move(whileWaiting), std::move(proxy), std::move(rateLimit)),
      transfer_(std::make_unique<Transfer>()) {}

WinHttpRequest::~WinHttpRequest() {
  Stop();
}

void WinHttpRequest::StartHop(const RequestHop& hop) {
  Transfer& t = *transfer_;
  auto exchange = std::make_shared<WinHttpExchange>();
  exchange->url = hop.url;
  exchange->headerLines = hop.headerLines;
  exchange->cookies = false;
  exchange->maxBodyBytes = State().MemoryBodyLimit();
  exchange->rateLimit = Limit();
  exchange->bodySink = State().sink;
  // The reply arrives in the storage of the one before, handed back when it ends.
  exchange->replyBody = std::move(State().body);
  exchange->replyBody.clear();
  exchange->proxy = Proxy();
  t.bodyBytesSoFar = std::make_shared<std::atomic<std::int64_t>>(0);
  exchange->bodyBytesSoFar = t.bodyBytesSoFar;
  t.heldByRate = std::make_shared<std::atomic<bool>>(false);
  exchange->heldByRate = t.heldByRate;
  t.job = Job::Start(
      [sessions = t.sessions, exchange](Job& self) { RunExchange(*sessions, *exchange, self); });
  if (!t.job) {
    Failed(RequestFailure::kCannotConnect);
    return;
  }
  t.exchange = std::move(exchange);
}

std::int64_t WinHttpRequest::BytesReceived() {
  const Transfer& t = *transfer_;
  return t.job ? t.bodyBytesSoFar->load() : State().BytesReceived();
}

bool WinHttpRequest::HeldByRateLimit() {
  const Transfer& t = *transfer_;
  return t.job && t.heldByRate->load();
}

bool WinHttpRequest::UnderWay() {
  Advance();
  return transfer_->job != nullptr;
}

void WinHttpRequest::Advance() {
  Transfer& t = *transfer_;
  if (!t.job || !t.job->Done()) return;
  const std::shared_ptr<WinHttpExchange> done = std::move(t.exchange);
  t.job.reset();
  const std::string& block = done->rawHeaders;
  for (std::size_t start = 0; start < block.size();) {
    const std::size_t end = std::min(block.find("\r\n", start), block.size());
    TakeHeaderLine(std::string_view(block).substr(start, end - start));
    start = end + 2;
  }
  if (done->error != 0) {
    // A reply that broke off keeps what it brought, for the caller to judge.
    if (FailureOf(done->error) == RequestFailure::kReplyBroken && done->status != 0) {
      State().body = std::move(done->replyBody);
      BrokeOff();
    } else {
      Failed(FailureOf(done->error));
    }
    return;
  }
  // A body larger than asked for is dropped, but its status and reason still tell the user
  // what the server said (a large error page, say).
  State().body = std::move(done->replyBody);
  State().sunkBytes = done->sunkBytes;
  if (done->tooLarge) State().body.clear();
  ReplyArrived(done->status);
}

void WinHttpRequest::WaitAtMost(std::chrono::steady_clock::duration wait) {
  // Returns as soon as the reply is complete.
  if (transfer_->job) (void)transfer_->job->WaitFor(wait);
}

void WinHttpRequest::Stop() {
  Transfer& t = *transfer_;
  if (t.job) t.job->Cancel();
  t.job.reset();
  t.exchange.reset();
}

std::shared_ptr<HttpRequest> MakeRequestObject(std::function<void()> whileWaiting,
                                               ProxySetting proxy,
                                               std::shared_ptr<RateLimit> rateLimit) {
  return std::make_shared<WinHttpRequest>(std::move(whileWaiting), std::move(proxy),
                                          std::move(rateLimit));
}

}  // namespace quorvane
