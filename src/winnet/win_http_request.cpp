#include "winnet/win_http_request.h"

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "download/paced_wait.h"
#include "download/request_state.h"
#include "fetch/absolute_url.h"
#include "fetch/safe_request_text.h"
#include "winnet/win_http_errors.h"
#include "winnet/win_http_exchange.h"

namespace quorvane {

namespace {

using std::chrono::steady_clock;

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

// One GET with the redirects it follows, run within a job; the final reply stays in `exchange`.
// kNone unless a redirect was refused.
RequestFailure RunWithRedirects(SessionPool& sessions, const ProxySetting& proxy,
                                WinHttpExchange& exchange, Job& job) {
  RequestHop hop{.url = exchange.url, .verb = "GET", .headerLines = exchange.headerLines};
  for (;;) {
    exchange.url = hop.url;
    exchange.headerLines = hop.headerLines;
    exchange.proxy = ProxyFor(proxy, hop.url);
    RunExchange(sessions, exchange, job);
    if (exchange.error != 0 || job.Cancelled()) return RequestFailure::kNone;
    switch (
        FollowRedirect(hop, exchange.status, AbsoluteUrl(hop.url, exchange.location), OriginOf)) {
      case RedirectStep::kFollowed:
        break;
      case RedirectStep::kDowngrade:
        return RequestFailure::kInsecureRedirect;
      case RedirectStep::kNotHttp:
        return RequestFailure::kUnsupportedAddress;
      case RedirectStep::kFinal:
      case RedirectStep::kTooMany:
        return RequestFailure::kNone;
    }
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
  std::shared_ptr<WinHttpExchange> exchange;
  // Why the job's request followed no further, when a redirect was refused.
  std::shared_ptr<RequestFailure> refused;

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
    exchange = std::make_shared<WinHttpExchange>();
    refused = std::make_shared<RequestFailure>(RequestFailure::kNone);
    exchange->url = state.url;
    exchange->cookies = false;
    exchange->maxBodyBytes = state.bodyLimit;
    for (const auto& [name, value] : state.requestHeaders) {
      exchange->headerLines.push_back(name + ": " + value);
    }
    job = Job::Start([sessions = sessions, proxySetting = proxy, exchange = exchange,
                      refused = refused](Job& self) {
      *refused = RunWithRedirects(*sessions, proxySetting, *exchange, self);
    });
    if (!job) Fail(RequestFailure::kCannotConnect);
  }

  // Takes the reply over once the job is done.
  void Collect() {
    if (!job || !job->Done()) return;
    const std::shared_ptr<WinHttpExchange> done = std::move(exchange);
    job.reset();
    if (done->error != 0 || *refused != RequestFailure::kNone) {
      Fail(done->error != 0 ? FailureOf(done->error) : *refused);
      return;
    }
    state.status = done->status;
    state.statusText = done->statusText;
    state.responseHeaders = HeaderFields(done->rawHeaders);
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

}  // namespace quorvane
