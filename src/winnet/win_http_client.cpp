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

constexpr int kMaxRedirects = 20;

bool IsHostName(const Text& host) {
  if (host.empty()) return false;
  for (const char c : host) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

// The request's header lines, each made safe for the wire.
std::vector<std::string> HeaderLines(const Text& headers) {
  std::vector<std::string> lines;
  for (const Text& given : SplitText(headers, "\r\n")) {
    const Text line = SafeHeaderLine(given);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

bool CarriesCredentials(const std::string& line) {
  const Text name = ToLowerCase(TrimSpaces(TextLeft(line, FindText(line, ":") - 1)));
  return name == "cookie" || name == "authorization";
}

// The agent may be taken from a whole header text (a last User-Agent line makes it so): only
// its first line is the agent.
Text SingleLine(const Text& agent) {
  int end = TextLength(agent) + 1;
  for (const char* lineBreak : {"\r", "\n"}) {
    const int at = FindText(agent, lineBreak);
    if (at != -1 && at < end) end = at;
  }
  return SafeHeaderValue("User-Agent", TextLeft(agent, end - 1));
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What a request asks for, and what it got; shared with the job that runs it.
struct Run {
  ProxySetting proxy;
  std::string url;
  std::string verb;
  std::vector<std::string> lines;
  Bytes body;
  RequestFlags flags;
  Exchange last;
};

// Follows redirects as the request allows; the last exchange's reply stays.
void FollowRedirects(SessionPool& sessions, Run& run, Job& job) {
  std::string hopUrl = run.url;
  std::string hopVerb = run.verb;
  std::vector<std::string> lines = run.lines;
  bool withBody = run.verb == "POST" || !run.body.empty();
  for (int redirects = 0;; ++redirects) {
    Exchange& exchange = run.last;
    exchange = Exchange{};
    exchange.url = hopUrl;
    exchange.verb = hopVerb;
    exchange.headerLines = lines;
    exchange.requestBody = withBody ? &run.body : nullptr;
    exchange.cookies = !run.flags.noCookies;
    exchange.maxBodyBytes = run.flags.bounds.maxBodyBytes;
    exchange.proxy = ProxyFor(run.proxy, hopUrl);
    RunExchange(sessions, exchange, job);
    if (exchange.error != 0 || exchange.tooLarge || job.Cancelled() || run.flags.noRedirect ||
        redirects == kMaxRedirects || !IsRedirect(exchange.status) || exchange.location.empty()) {
      return;
    }
    const Origin from = OriginOf(hopUrl);
    const Origin to = OriginOf(exchange.location);
    if (!to.valid) return;
    // A secure request is never continued in the clear.
    if (from.scheme == "https" && to.scheme == "http") return;
    // Credentials meant for one site are not handed to another.
    if (to.scheme != from.scheme || to.hostAndPort != from.hostAndPort) {
      std::erase_if(lines, CarriesCredentials);
    }
    if (exchange.status == 303 ||
        ((exchange.status == 301 || exchange.status == 302) && hopVerb == "POST")) {
      hopVerb = "GET";
      withBody = false;
    }
    hopUrl = exchange.location;
  }
}

}  // namespace

struct WinHttpClient::State {
  std::function<void()> whileWaiting;
  ProxySetting proxySetting;
  // The one of this Open: the constructor's, or the proxy Open named.
  ProxySetting proxy;
  Text agent;
  // Shared with the jobs, which may outlive an abandoned request.
  std::shared_ptr<SessionPool> sessions;

  bool connected = false;
  Text host;
  int port = 0;

  bool requestOpen = false;
  std::string url;
  std::string verb;
  RequestFlags flags;

  std::string replyHeaders;
  Bytes replyBody;
  std::string failure;
  bool networkFailure = false;
  bool abandoned = false;

  void Send(std::vector<std::string> lines, const Bytes& body) {
    failure.clear();
    networkFailure = false;
    replyHeaders.clear();
    replyBody.clear();
    auto run = std::make_shared<Run>();
    run->proxy = proxy;
    run->url = url;
    run->verb = verb;
    run->lines = std::move(lines);
    run->body = body;
    run->flags = flags;
    const std::shared_ptr<Job> job = Job::Start(
        [sessions = sessions, run](Job& self) { FollowRedirects(*sessions, *run, self); });
    std::optional<steady_clock::time_point> deadline;
    if (flags.bounds.timeLimitMs > 0) {
      deadline = steady_clock::now() + std::chrono::milliseconds(flags.bounds.timeLimitMs);
    }
    while (!job->WaitFor(kWhileWaitingPeriod)) {
      if (deadline && steady_clock::now() >= *deadline) {
        job->Cancel();
        failure = Concat("the reply was not complete within ",
                         NumberToText(flags.bounds.timeLimitMs), " ms");
        networkFailure = true;
        return;
      }
      if (whileWaiting) whileWaiting();
      if (abandoned) {
        job->Cancel();
        failure = "the request was abandoned";
        return;
      }
    }
    const Exchange& last = run->last;
    if (last.tooLarge) {
      // A reply beyond its bounds is no reply; it is this side's refusal, not the network's.
      failure = Concat("the reply's body is larger than ", NumberToText(flags.bounds.maxBodyBytes),
                       " bytes");
      return;
    }
    // A reply cut short keeps what arrived of it.
    if (last.error != 0) {
      failure = DescribeError(last.error);
      networkFailure = FailureOf(last.error) != RequestFailure::kUnsupportedAddress;
    }
    replyHeaders = last.rawHeaders;
    replyBody = std::move(run->last.replyBody);
  }
};

WinHttpClient::WinHttpClient(std::function<void()> whileWaiting, ProxySetting proxy)
    : state_(std::make_unique<State>()) {
  state_->whileWaiting = std::move(whileWaiting);
  state_->proxySetting = std::move(proxy);
}

WinHttpClient::~WinHttpClient() {
  Close();
}

bool WinHttpClient::Open(const Text& agent, const Text& proxy) {
  State& s = *state_;
  Close();
  s.failure.clear();
  s.networkFailure = false;
  s.proxy = s.proxySetting;
  if (!proxy.empty()) {
    // "http=" in front: the proxy serves plain-HTTP requests only.
    const bool httpOnly = ToLowerCase(TextLeft(proxy, 5)) == "http=";
    const Text address = httpOnly ? TextRight(proxy, TextLength(proxy) - 5) : proxy;
    s.proxy = ProxySetting{.http = address, .https = httpOnly ? Text{} : address, .noProxy = {}};
  }
  s.agent = SingleLine(agent);
  s.sessions = std::make_shared<SessionPool>();
  return true;
}

bool WinHttpClient::Connect(const Text& host, int port) {
  State& s = *state_;
  if (!s.sessions) return false;
  if (!IsHostName(host) || port < 0 || port > 65535) {
    s.failure = "the address names no usable host and port";
    s.networkFailure = false;
    return false;
  }
  s.connected = true;
  s.host = host;
  s.port = port;
  return true;
}

bool WinHttpClient::OpenRequest(const Text& verb, const Text& path, const RequestFlags& flags) {
  State& s = *state_;
  if (!s.connected) return false;
  // Port 0 stands for the scheme's own port.
  const std::string url =
      Concat(flags.secure ? "https://" : "http://", s.host,
             s.port == 0 ? Text{} : Concat(":", NumberToText(s.port)), EncodeRequestUrl(path));
  if (!OriginOf(url).valid) {
    s.failure = "the address cannot be used";
    s.networkFailure = false;
    return false;
  }
  s.requestOpen = true;
  s.url = url;
  s.verb = verb;
  s.flags = flags;
  return true;
}

void WinHttpClient::Send(const Text& headers, const Bytes& body) {
  State& s = *state_;
  if (!s.requestOpen) return;
  s.abandoned = false;
  std::vector<std::string> lines = HeaderLines(headers);
  // The caller's own User-Agent line takes the agent's place.
  const bool ownAgent = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return ToLowerCase(TrimSpaces(TextLeft(line, FindText(line, ":") - 1))) == "user-agent";
  });
  if (!s.agent.empty() && !ownAgent) lines.insert(lines.begin(), "User-Agent: " + s.agent);
  s.Send(std::move(lines), body);
}

Bytes WinHttpClient::TakeBody() {
  return std::exchange(state_->replyBody, Bytes());
}

void WinHttpClient::QueryRawHeaders(Text& block, int bufferSize) {
  const State& s = *state_;
  if (s.replyHeaders.empty()) return;
  // The block is handed over as a zero-terminated text: it ends at its first zero byte.
  const Text headers = s.replyHeaders.substr(0, s.replyHeaders.find('\0'));
  if (TextLength(headers) + 1 <= bufferSize) block = headers;
}

void WinHttpClient::CloseRequest() {
  State& s = *state_;
  s.requestOpen = false;
  s.url.clear();
  s.replyHeaders.clear();
  s.replyBody = Bytes();
}

void WinHttpClient::CloseConnection() {
  CloseRequest();
  state_->connected = false;
}

void WinHttpClient::Close() {
  CloseConnection();
  state_->sessions.reset();
}

std::string WinHttpClient::FailureReason() const {
  return state_->failure;
}

bool WinHttpClient::FailedInTheNetwork() const {
  return state_->networkFailure;
}

void WinHttpClient::Abandon() {
  state_->abandoned = true;
}

}  // namespace quorvane
