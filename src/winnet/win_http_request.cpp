#include "winnet/win_http_request.h"

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "download/paced_wait.h"
#include "download/request_state.h"
#include "fetch/safe_request_text.h"
#include "winnet/win_http_support.h"

namespace quorvane {

namespace {

using std::chrono::steady_clock;

constexpr int kMaxRedirects = 10;

// The header fields of a raw block, after its status line.
std::vector<std::pair<Text, Text>> HeaderFields(const std::string& block) {
  std::vector<std::pair<Text, Text>> fields;
  std::size_t start = block.find("\r\n");
  while (start != std::string::npos && start + 2 < block.size()) {
    start += 2;
    const std::size_t end = block.find("\r\n", start);
    const std::string_view line(block.data() + start,
                                (end == std::string::npos ? block.size() : end) - start);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      fields.emplace_back(TrimWhitespace(line.substr(0, colon)),
                          TrimWhitespace(line.substr(colon + 1)));
    }
    start = end;
  }
  return fields;
}

// One GET with its redirects, run within a job; the final reply stays in `exchange`.
void RunWithRedirects(SessionPool& sessions, const ProxySetting& proxy, Exchange& exchange,
                      Job& job) {
  for (int redirects = 0;; ++redirects) {
    exchange.proxy = ProxyFor(proxy, exchange.url);
    RunExchange(sessions, exchange, job);
    if (exchange.error != 0 || job.Cancelled() || !IsRedirect(exchange.status) ||
        exchange.location.empty()) {
      return;
    }
    if (redirects == kMaxRedirects) {
      exchange.error = ERROR_WINHTTP_REDIRECT_FAILED;
      return;
    }
    // Only http and https, for redirects too.
    if (!OriginOf(exchange.location).valid) {
      exchange.error = ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
      return;
    }
    exchange.url = exchange.location;
  }
}

}  // namespace

struct WinHttpRequest::Transfer {
  PacedWait waiting;
  ProxySetting proxy;
  // Shared with the jobs, which may outlive an aborted request.
  std::shared_ptr<SessionPool> sessions = std::make_shared<SessionPool>();

  RequestState state;
  std::shared_ptr<Job> job;
  std::shared_ptr<Exchange> exchange;
  std::shared_ptr<std::atomic<std::int64_t>> bodyBytesSoFar;

  ~Transfer() { Stop(); }

  // Leaves a request under way behind: its connection is closed and its reply never read.
  void Stop() {
    if (job) job->Cancel();
    job.reset();
    exchange.reset();
  }

  void Fail(RequestFailure why) {
    Stop();
    state.Fail(why);
  }

  void Start() {
    state.ClearReply();
    if (!OriginOf(state.url).valid) {
      Fail(RequestFailure::kUnsupportedAddress);
      return;
    }
    if (!state.isGet) {
      Fail(RequestFailure::kCannotConnect);
      return;
    }
    exchange = std::make_shared<Exchange>();
    exchange->url = state.url;
    exchange->cookies = false;
    exchange->maxBodyBytes = state.bodyLimit;
    bodyBytesSoFar = std::make_shared<std::atomic<std::int64_t>>(0);
    exchange->bodyBytesSoFar = bodyBytesSoFar;
    for (const auto& [name, value] : state.requestHeaders) {
      exchange->headerLines.push_back(name + ": " + value);
    }
    job = Job::Start([sessions = sessions, proxySetting = proxy, exchange = exchange](Job& self) {
      RunWithRedirects(*sessions, proxySetting, *exchange, self);
    });
  }

  // Takes the reply over once the job is done.
  void Collect() {
    if (!job || !job->Done()) return;
    const std::shared_ptr<Exchange> done = std::move(exchange);
    job.reset();
    state.statusText = done->statusText;
    state.responseHeaders = HeaderFields(done->rawHeaders);
    if (done->error != 0) {
      // A reply that broke off keeps what it brought, for the caller to judge.
      if (FailureOf(done->error) == RequestFailure::kReplyBroken && done->status != 0) {
        state.body = std::move(done->replyBody);
        state.FailKeepingReply(done->status);
      } else {
        Fail(FailureOf(done->error));
      }
      return;
    }
    state.status = done->status;
    // A body larger than asked for is dropped, but its status and reason still tell the user
    // what the server said (a large error page, say).
    if (!done->tooLarge) state.body = std::move(done->replyBody);
    state.readyState = kReadyStateComplete;
  }
};

WinHttpRequest::WinHttpRequest(std::function<void()> whileWaiting, ProxySetting proxy)
    : transfer_(std::make_unique<Transfer>()) {
  transfer_->waiting = PacedWait(std::move(whileWaiting));
  transfer_->proxy = std::move(proxy);
}

WinHttpRequest::~WinHttpRequest() = default;

void WinHttpRequest::Open(const Text& method, const Text& url, bool /*asynchronous*/) {
  transfer_->Stop();
  transfer_->state.Open(method, url);
}

void WinHttpRequest::SetRequestHeader(const Text& name, const Text& value) {
  Transfer& t = *transfer_;
  if (t.job || !t.state.TakesHeader(name)) return;
  t.state.AddHeader(name, SafeHeaderValue(name, TrimWhitespace(value)));
}

void WinHttpRequest::Send() {
  Transfer& t = *transfer_;
  if (t.state.readyState != RequestState::kOpened || t.job) return;
  t.Start();
}

int WinHttpRequest::ReadyState() {
  transfer_->Collect();
  return transfer_->state.readyState;
}

void WinHttpRequest::WaitForResponse(int milliseconds) {
  Transfer& t = *transfer_;
  t.waiting.Wait(
      milliseconds,
      [&t] {
        t.Collect();
        return t.job != nullptr;
      },
      // Returns as soon as the reply is complete.
      [&t](steady_clock::duration wait) { (void)t.job->WaitFor(wait); });
}

void WinHttpRequest::Abort() {
  transfer_->Stop();
  transfer_->state.BackToIdle();
}

int WinHttpRequest::Status() {
  return transfer_->state.Status();
}

Text WinHttpRequest::StatusText() {
  return transfer_->state.StatusText();
}

Bytes WinHttpRequest::ResponseBody() {
  return transfer_->state.ResponseBody();
}

RequestFailure WinHttpRequest::Failure() {
  return transfer_->state.Failure();
}

Text WinHttpRequest::GetResponseHeader(const Text& name) {
  return transfer_->state.GetResponseHeader(name);
}

std::int64_t WinHttpRequest::BytesReceived() {
  const Transfer& t = *transfer_;
  return t.job ? t.bodyBytesSoFar->load() : t.state.BytesReceived();
}

// The reply under way belongs to its job's thread until it is done: only a broken one is read.
ReplySoFar WinHttpRequest::PartialReply() {
  return transfer_->state.PartialReply();
}

}  // namespace quorvane
