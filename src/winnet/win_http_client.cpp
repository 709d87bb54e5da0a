#include "winnet/win_http_client.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "download/paced_wait.h"
#include "fetch/safe_request_text.h"
#include "winnet/win_http_support.h"

namespace quorvane {

namespace {

using std::chrono::steady_clock;

// What a request asks for, and what it got; shared with the job that runs it.
struct Run {
  ProxySetting proxy;
  RequestHop first;
  Bytes body;
  RequestFlags flags;
  Exchange last;
};

// Follows redirects as the request allows; the last exchange's reply stays.
void FollowRedirects(SessionPool& sessions, Run& run, Job& job) {
  RequestHop hop = run.first;
  for (;;) {
    Exchange& exchange = run.last;
    exchange = Exchange{};
    exchange.url = hop.url;
    exchange.verb = hop.verb;
    exchange.headerLines = hop.headerLines;
    exchange.requestBody = hop.withBody ? &run.body : nullptr;
    exchange.cookies = !run.flags.noCookies;
    exchange.maxBodyBytes = run.flags.bounds.maxBodyBytes;
    exchange.proxy = ProxyFor(run.proxy, hop.url);
    RunExchange(sessions, exchange, job);
    if (exchange.error != 0 || exchange.tooLarge || job.Cancelled() ||
        !FollowRedirect(hop, exchange.status, exchange.location, OriginOf)) {
      return;
    }
  }
}

}  // namespace

struct WinHttpClient::State {
  explicit State(PageClientState& pageState) : page(pageState) {}

  PageClientState& page;
  std::function<void()> whileWaiting;
  ProxySetting proxySetting;
  // The one of this Open: the constructor's, or the proxy Open named.
  ProxySetting proxy;
  // Shared with the jobs, which may outlive an abandoned request.
  std::shared_ptr<SessionPool> sessions;

  Bytes replyBody;

  void Send(std::vector<std::string> lines, const Bytes& body) {
    page.failure.clear();
    page.networkFailure = false;
    page.replyHeaders.clear();
    replyBody.clear();
    auto run = std::make_shared<Run>();
    run->proxy = proxy;
    run->first = FirstHop(page.url, page.verb, std::move(lines), body, page.flags);
    run->body = body;
    run->flags = page.flags;
    const std::shared_ptr<Job> job = Job::Start(
        [sessions = sessions, run](Job& self) { FollowRedirects(*sessions, *run, self); });
    std::optional<steady_clock::time_point> deadline;
    if (page.flags.bounds.timeLimitMs > 0) {
      deadline = steady_clock::now() + std::chrono::milliseconds(page.flags.bounds.timeLimitMs);
    }
    while (!job->WaitFor(kWhileWaitingPeriod)) {
      if (deadline && steady_clock::now() >= *deadline) {
        job->Cancel();
        page.failure = page.TimeLimitFailure();
        page.networkFailure = true;
        return;
      }
      if (whileWaiting) whileWaiting();
      if (page.abandoned) {
        job->Cancel();
        page.failure = kAbandonedFailure;
        return;
      }
    }
    const Exchange& last = run->last;
    if (last.tooLarge) {
      // A reply beyond its bounds is no reply; it is this side's refusal, not the network's.
      page.failure = page.SizeLimitFailure();
      return;
    }
    // A reply cut short keeps what arrived of it.
    if (last.error != 0) {
      page.failure = DescribeError(last.error);
      page.networkFailure = FailureOf(last.error) != RequestFailure::kUnsupportedAddress;
    }
    page.replyHeaders = last.rawHeaders;
    replyBody = std::move(run->last.replyBody);
  }
};

WinHttpClient::WinHttpClient(std::function<void()> whileWaiting, ProxySetting proxy)
    : PageClientBase(OriginOf), state_(std::make_unique<State>(Page())) {
  state_->whileWaiting = std::move(whileWaiting);
  state_->proxySetting = std::move(proxy);
}

WinHttpClient::~WinHttpClient() {
  Close();
}

bool WinHttpClient::Open(const Text& agent, const Text& proxy) {
  State& s = *state_;
  Close();
  s.proxy = s.proxySetting;
  if (!proxy.empty()) {
    // "http=" in front: the proxy serves plain-HTTP requests only.
    const bool httpOnly = ToLowerCase(TextLeft(proxy, 5)) == "http=";
    const Text address = httpOnly ? TextRight(proxy, TextLength(proxy) - 5) : proxy;
    s.proxy = ProxySetting{.http = address, .https = httpOnly ? Text{} : address, .noProxy = {}};
  }
  OpenSession(agent);
  s.sessions = std::make_shared<SessionPool>();
  return true;
}

void WinHttpClient::Send(const Text& headers, const Bytes& body) {
  if (!Page().requestOpen) return;
  Page().abandoned = false;
  std::vector<std::string> lines = SafeHeaderLines(headers);
  // The caller's own User-Agent line takes the agent's place.
  const bool ownAgent = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return ToLowerCase(TrimSpaces(TextLeft(line, FindText(line, ":") - 1))) == "user-agent";
  });
  const Text& agent = Page().agent;
  if (!agent.empty() && !ownAgent) lines.insert(lines.begin(), "User-Agent: " + agent);
  state_->Send(std::move(lines), body);
}

Bytes WinHttpClient::TakeBody() {
  return std::exchange(state_->replyBody, Bytes());
}

void WinHttpClient::CloseRequest() {
  PageClientBase::CloseRequest();
  state_->replyBody = Bytes();
}

void WinHttpClient::Close() {
  CloseSession();
  state_->sessions.reset();
}

}  // namespace quorvane
