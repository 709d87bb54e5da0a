#include "winnet/win_http_request.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fetch/safe_request_text.h"
#include "winnet/win_http_support.h"

namespace quorvane {

namespace {

using std::chrono::steady_clock;

constexpr int kIdle = 0;
constexpr int kOpened = 1;
constexpr int kMaxRedirects = 10;

bool EqualsIgnoringCase(const Text& a, const Text& b) {
  return a.size() == b.size() && ToLowerCase(a) == ToLowerCase(b);
}

bool IsHeaderName(const Text& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(),
                                      [](char c) { return c > ' ' && c < 0x7f && c != ':'; });
}

Text TrimWhitespace(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return Text(text.substr(first, last - first + 1));
}

// The length of the range "bytes=F-L" asks for, at most 1 GiB; 0 for anything else.
std::int64_t AskedLength(const Text& range) {
  constexpr std::string_view kPrefix = "bytes=";
  if (range.compare(0, kPrefix.size(), kPrefix) != 0) return 0;
  const char* const end = range.data() + range.size();
  std::int64_t first = 0;
  std::int64_t last = 0;
  auto [afterFirst, firstError] = std::from_chars(range.data() + kPrefix.size(), end, first);
  if (firstError != std::errc() || afterFirst == end || *afterFirst != '-') return 0;
  auto [afterLast, lastError] = std::from_chars(afterFirst + 1, end, last);
  if (lastError != std::errc() || afterLast != end || last < first) return 0;
  constexpr std::int64_t kLargest = std::int64_t{1} << 30;
  return last - first < kLargest ? last - first + 1 : kLargest;
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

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
  std::function<void()> whileWaiting;
  steady_clock::time_point lastWhileWaiting = steady_clock::now();
  ProxySetting proxy;
  // Shared with the jobs, which may outlive an aborted request.
  std::shared_ptr<SessionPool> sessions = std::make_shared<SessionPool>();

  int readyState = kIdle;
  Text url;
  bool isGet = false;
  std::vector<std::pair<Text, Text>> requestHeaders;
  std::int64_t bodyLimit = 0;

  std::shared_ptr<Job> job;
  std::shared_ptr<Exchange> exchange;

  int status = 0;
  Text statusText;
  std::vector<std::pair<Text, Text>> responseHeaders;
  Bytes body;
  RequestFailure failure = RequestFailure::kNone;

  ~Transfer() { Stop(); }

  void ClearResponse() {
    status = 0;
    statusText.clear();
    responseHeaders.clear();
    body.clear();
    failure = RequestFailure::kNone;
  }

  // Leaves a request under way behind: its connection is closed and its reply never read.
  void Stop() {
    if (job) job->Cancel();
    job.reset();
    exchange.reset();
  }

  void Fail(RequestFailure why) {
    Stop();
    ClearResponse();
    failure = why;
    readyState = kReadyStateComplete;
  }

  void Start() {
    ClearResponse();
    if (!OriginOf(url).valid) {
      Fail(RequestFailure::kUnsupportedAddress);
      return;
    }
    if (!isGet) {
      Fail(RequestFailure::kCannotConnect);
      return;
    }
    exchange = std::make_shared<Exchange>();
    exchange->url = url;
    exchange->cookies = false;
    exchange->maxBodyBytes = bodyLimit;
    for (const auto& [name, value] : requestHeaders) {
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
    if (done->error != 0) {
      Fail(FailureOf(done->error));
      return;
    }
    status = done->status;
    statusText = done->statusText;
    responseHeaders = HeaderFields(done->rawHeaders);
    // A body larger than asked for is dropped, but its status and reason still tell the user
    // what the server said (a large error page, say).
    if (!done->tooLarge) body = std::move(done->replyBody);
    readyState = kReadyStateComplete;
  }
};

WinHttpRequest::WinHttpRequest(std::function<void()> whileWaiting, ProxySetting proxy)
    : transfer_(std::make_unique<Transfer>()) {
  transfer_->whileWaiting = std::move(whileWaiting);
  transfer_->proxy = std::move(proxy);
}

WinHttpRequest::~WinHttpRequest() = default;

void WinHttpRequest::Open(const Text& method, const Text& url, bool /*asynchronous*/) {
  Transfer& t = *transfer_;
  t.Stop();
  t.ClearResponse();
  t.requestHeaders.clear();
  t.url = url;
  t.isGet = method == "GET";
  t.bodyLimit = kBodySlack;
  t.readyState = kOpened;
}

void WinHttpRequest::SetRequestHeader(const Text& name, const Text& value) {
  Transfer& t = *transfer_;
  if (t.readyState != kOpened || t.job || !IsHeaderName(name)) return;
  const Text& trimmed =
      t.requestHeaders.emplace_back(name, SafeHeaderValue(name, TrimWhitespace(value))).second;
  if (EqualsIgnoringCase(name, "Range")) t.bodyLimit = AskedLength(trimmed) + kBodySlack;
}

void WinHttpRequest::Send() {
  Transfer& t = *transfer_;
  if (t.readyState != kOpened || t.job) return;
  t.Start();
}

int WinHttpRequest::ReadyState() {
  transfer_->Collect();
  return transfer_->readyState;
}

void WinHttpRequest::WaitForResponse(int milliseconds) {
  Transfer& t = *transfer_;
  const auto deadline = steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    t.Collect();
    if (!t.job) return;
    auto now = steady_clock::now();
    if (t.whileWaiting && now - t.lastWhileWaiting >= kWhileWaitingPeriod) {
      t.lastWhileWaiting = now;
      // It may call back into this object, even abort the request.
      t.whileWaiting();
      t.Collect();
      if (!t.job) return;
      now = steady_clock::now();
    }
    if (now >= deadline) return;
    auto wait = deadline - now;
    if (t.whileWaiting) wait = std::min(wait, t.lastWhileWaiting + kWhileWaitingPeriod - now);
    // Returns as soon as the reply is complete.
    (void)t.job->WaitFor(std::max(wait, steady_clock::duration::zero()));
  }
}

void WinHttpRequest::Abort() {
  Transfer& t = *transfer_;
  t.Stop();
  t.ClearResponse();
  t.readyState = kIdle;
}

int WinHttpRequest::Status() {
  return transfer_->readyState == kReadyStateComplete ? transfer_->status : 0;
}

Text WinHttpRequest::StatusText() {
  return transfer_->readyState == kReadyStateComplete ? transfer_->statusText : Text();
}

Bytes WinHttpRequest::ResponseBody() {
  return transfer_->readyState == kReadyStateComplete ? transfer_->body : Bytes();
}

RequestFailure WinHttpRequest::Failure() {
  return transfer_->readyState == kReadyStateComplete ? transfer_->failure : RequestFailure::kNone;
}

Text WinHttpRequest::GetResponseHeader(const Text& name) {
  const Transfer& t = *transfer_;
  if (t.readyState != kReadyStateComplete) return {};
  // Repeated fields read as one list, as HTTP defines.
  Text joined;
  for (const auto& [headerName, value] : t.responseHeaders) {
    if (!EqualsIgnoringCase(headerName, name)) continue;
    joined += joined.empty() ? value : ", " + value;
  }
  return joined;
}

}  // namespace quorvane
