#include "net/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "download/paced_wait.h"
#include "fetch/safe_request_text.h"
#include "net/curl_support.h"

namespace quorvane {

namespace {

constexpr int kMaxRedirects = 20;
// A reply that sends nothing for this long ends the request, so that a window never waits
// for ever on a stalled server.
constexpr long kStallSeconds = 60;
// Most room reserved up front for a body whose length is announced, bound or not: a server may
// announce far more than it sends. Beyond it the body grows as it arrives.
constexpr std::int64_t kMaxReservedBytes = 64 << 20;

struct Origin {
  bool valid = false;
  std::string scheme;
  std::string hostAndPort;
};

Origin OriginOf(const std::string& url) {
  Origin origin;
  CurlUrl handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return origin;
  }
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(handle.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    origin.valid = true;
    origin.scheme = scheme;
    origin.hostAndPort = Concat(host, ":", port);
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  return origin;
}

bool IsHostName(const Text& host) {
  if (host.empty()) return false;
  for (const char c : host) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

// The request's header lines for libcurl, each made safe for the wire; a line with a name and
// nothing after its colon keeps its header, with an empty value.
std::vector<std::string> HeaderLines(const Text& headers) {
  std::vector<std::string> lines;
  for (const Text& given : SplitText(headers, "\r\n")) {
    const Text line = SafeHeaderLine(given);
    const int colon = FindText(line, ":");
    if (colon > 1 && TrimSpaces(TextRight(line, TextLength(line) - colon)).empty()) {
      lines.push_back(EmptyHeaderLine(TextLeft(line, colon - 1)));
    } else if (!line.empty()) {
      lines.push_back(line);
    }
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

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct BodySink {
  Bytes body;
  CURL* easy = nullptr;
  std::int64_t maxBytes = 0;  // 0: no bound
  bool tooLarge = false;
};

std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<BodySink*>(user);
  const std::size_t length = size * count;
  if (sink.maxBytes > 0 && static_cast<std::int64_t>(sink.body.size() + length) > sink.maxBytes) {
    sink.tooLarge = true;
    return 0;  // fails the transfer
  }
  // Room for the whole announced body at once, so that a large body is not copied as it grows.
  curl_off_t announced = -1;
  if (sink.body.empty() &&
      curl_easy_getinfo(sink.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
      announced > 0) {
    const std::int64_t room =
        sink.maxBytes > 0 ? std::min(sink.maxBytes, kMaxReservedBytes) : kMaxReservedBytes;
    sink.body.reserve(static_cast<std::size_t>(std::min<std::int64_t>(announced, room)));
  }
  sink.body.insert(sink.body.end(), data, data + length);
  return length;
}

// Keeps the status line and header lines of the latest response only, each ended by CR LF.
std::size_t KeepHeaderLine(char* data, std::size_t size, std::size_t count, void* user) {
  auto& block = *static_cast<std::string*>(user);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) block.clear();
  if (!line.empty()) block += line + "\r\n";
  return size * count;
}

}  // namespace

struct CurlHttpClient::State {
  std::function<void()> whileWaiting;
  CurlShare cookieStore;

  CurlMulti multi;
  Text agent;
  std::string proxyAddress;
  bool proxyForHttpOnly = false;
  ProxySetting proxySetting;

  bool connected = false;
  Text host;
  int port = 0;

  bool requestOpen = false;
  std::string url;
  std::string verb;
  RequestFlags flags;

  std::string replyHeaders;
  BodySink reply;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::string failure;
  bool networkFailure = false;
  char errorText[CURL_ERROR_SIZE] = {};

  // The status and redirect target of the latest exchange.
  long status = 0;
  std::string location;

  bool abandoned = false;

  // One exchange; its reply lands in replyHeaders, reply, status and location. A failure is
  // described in `failure`.
  CURLcode Exchange(const std::string& exchangeUrl, const std::string& exchangeVerb,
                    const std::vector<std::string>& lines, const Bytes* body) {
    ClearReply();
    const CurlEasy easy(curl_easy_init());
    if (!easy) return CURLE_FAILED_INIT;
    const CurlHeaderList list = HeaderListOf(lines);
    if (!list) return CURLE_OUT_OF_MEMORY;
    Configure(easy.get(), exchangeUrl, exchangeVerb, list.get(), body);
    if (curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK) return CURLE_FAILED_INIT;
    const bool outOfTime = RunToEnd();
    if (abandoned) {
      curl_multi_remove_handle(multi.get(), easy.get());
      ClearReply();
      failure = "the request was abandoned";
      return CURLE_ABORTED_BY_CALLBACK;
    }
    const CURLcode result = TakeResult(easy.get(), outOfTime);
    curl_multi_remove_handle(multi.get(), easy.get());
    DescribeFailure(result, outOfTime);
    // A reply beyond its bounds is no reply.
    if (outOfTime || reply.tooLarge) {
      replyHeaders.clear();
      reply.body.clear();
    }
    return result;
  }

  void ClearReply() {
    replyHeaders.clear();
    reply.body.clear();
    reply.tooLarge = false;
    status = 0;
    location.clear();
    errorText[0] = '\0';
  }

  void Configure(CURL* easy, const std::string& exchangeUrl, const std::string& exchangeVerb,
                 curl_slist* headerList, const Bytes* body) {
    reply.easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, exchangeUrl.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    if (!agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    if (body != nullptr) {
      static const char kNothing[] = "";
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                       body->empty() ? kNothing : reinterpret_cast<const char*>(body->data()));
      if (exchangeVerb != "POST") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, exchangeVerb.c_str());
      }
    } else {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    if (proxyAddress.empty()) {
      UseProxy(easy, proxySetting, exchangeUrl);
    } else {
      const bool useProxy = !(proxyForHttpOnly && OriginOf(exchangeUrl).scheme == "https");
      curl_easy_setopt(easy, CURLOPT_PROXY, useProxy ? proxyAddress.c_str() : "");
      curl_easy_setopt(easy, CURLOPT_NOPROXY, nullptr);
    }
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!flags.noCookies && cookieStore) {
      curl_easy_setopt(easy, CURLOPT_SHARE, cookieStore.get());
      curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, KeepBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, KeepHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &replyHeaders);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  }

  // Drives the transfer until it ends, is abandoned or runs out of time (then true), calling
  // `whileWaiting` along the way.
  bool RunToEnd() {
    auto lastCall = std::chrono::steady_clock::now();
    int running = 1;
    while (!abandoned && curl_multi_perform(multi.get(), &running) == CURLM_OK && running != 0) {
      curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(kWhileWaitingPeriod.count()),
                      nullptr);
      const auto now = std::chrono::steady_clock::now();
      if (deadline && now >= *deadline) return true;
      if (whileWaiting && now - lastCall >= kWhileWaitingPeriod) {
        lastCall = now;
        whileWaiting();
      }
    }
    return false;
  }

  // The transfer's result, with its status and redirect target taken.
  CURLcode TakeResult(CURL* easy, bool outOfTime) {
    CURLcode result = outOfTime ? CURLE_OPERATION_TIMEDOUT : CURLE_RECV_ERROR;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
        result = message->data.result;
      }
    }
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    char* target = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target != nullptr) {
      location = target;
    }
    return result;
  }

  void DescribeFailure(CURLcode result, bool outOfTime) {
    if (outOfTime) {
      failure = Concat("the reply was not complete within ", NumberToText(flags.bounds.timeLimitMs),
                       " ms");
    } else if (reply.tooLarge) {
      failure = Concat("the reply's body is larger than ", NumberToText(flags.bounds.maxBodyBytes),
                       " bytes");
    } else if (result != CURLE_OK && errorText[0] != '\0') {
      failure = errorText;
    }
  }

  // Follows redirects as the request allows; the last exchange's reply stays.
  void Run(const std::vector<std::string>& firstLines, const Bytes& body) {
    failure.clear();
    networkFailure = false;
    reply.maxBytes = flags.bounds.maxBodyBytes;
    deadline.reset();
    if (flags.bounds.timeLimitMs > 0) {
      deadline =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(flags.bounds.timeLimitMs);
    }
    std::vector<std::string> lines = firstLines;
    std::string hopUrl = url;
    std::string hopVerb = verb;
    bool withBody = verb == "POST" || !body.empty();
    for (int redirects = 0;; ++redirects) {
      const CURLcode result = Exchange(hopUrl, hopVerb, lines, withBody ? &body : nullptr);
      if (result != CURLE_OK && failure.empty()) failure = curl_easy_strerror(result);
      // A body over the limit is this side's refusal, not the network's.
      networkFailure = result != CURLE_OK && !reply.tooLarge;
      if (result != CURLE_OK || flags.noRedirect || redirects == kMaxRedirects) return;
      if (!IsRedirect(status) || location.empty()) return;
      const Origin from = OriginOf(hopUrl);
      const Origin to = OriginOf(location);
      if (!to.valid || (to.scheme != "http" && to.scheme != "https")) return;
      // A secure request is never continued in the clear.
      if (from.scheme == "https" && to.scheme == "http") return;
      // Credentials meant for one site are not handed to another.
      if (to.scheme != from.scheme || to.hostAndPort != from.hostAndPort) {
        std::erase_if(lines, CarriesCredentials);
      }
      if (status == 303 || ((status == 301 || status == 302) && hopVerb == "POST")) {
        hopVerb = "GET";
        withBody = false;
      }
      hopUrl = location;
    }
  }
};

CurlHttpClient::CurlHttpClient(std::function<void()> whileWaiting, ProxySetting proxy)
    : state_(std::make_unique<State>()) {
  state_->whileWaiting = std::move(whileWaiting);
  state_->proxySetting = std::move(proxy);
  if (CurlIsReady()) state_->cookieStore.reset(curl_share_init());
  if (state_->cookieStore) {
    curl_share_setopt(state_->cookieStore.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  }
}

CurlHttpClient::~CurlHttpClient() {
  Close();
}

bool CurlHttpClient::Open(const Text& agent, const Text& proxy) {
  State& s = *state_;
  Close();
  s.failure.clear();
  s.networkFailure = false;
  if (CurlIsReady()) s.multi.reset(curl_multi_init());
  if (!s.multi) {
    s.failure = "libcurl cannot be set up";
    return false;
  }
  s.agent = SingleLine(agent);
  s.proxyForHttpOnly = ToLowerCase(TextLeft(proxy, 5)) == "http=";
  s.proxyAddress = s.proxyForHttpOnly ? TextRight(proxy, TextLength(proxy) - 5) : proxy;
  return true;
}

bool CurlHttpClient::Connect(const Text& host, int port) {
  State& s = *state_;
  if (!s.multi) return false;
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

bool CurlHttpClient::OpenRequest(const Text& verb, const Text& path, const RequestFlags& flags) {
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

void CurlHttpClient::Send(const Text& headers, const Bytes& body) {
  State& s = *state_;
  if (!s.requestOpen) return;
  s.abandoned = false;
  s.Run(HeaderLines(headers), body);
}

Bytes CurlHttpClient::TakeBody() {
  return std::exchange(state_->reply.body, Bytes());
}

void CurlHttpClient::QueryRawHeaders(Text& block, int bufferSize) {
  const State& s = *state_;
  if (s.replyHeaders.empty()) return;
  // The block is handed over as a zero-terminated text: it ends at its first zero byte.
  const Text headers = s.replyHeaders.substr(0, s.replyHeaders.find('\0'));
  if (TextLength(headers) + 1 <= bufferSize) block = headers;
}

void CurlHttpClient::CloseRequest() {
  State& s = *state_;
  s.requestOpen = false;
  s.url.clear();
  s.replyHeaders.clear();
  s.reply.body = Bytes();
}

void CurlHttpClient::CloseConnection() {
  CloseRequest();
  state_->connected = false;
}

void CurlHttpClient::Close() {
  CloseConnection();
  state_->multi.reset();
}

std::string CurlHttpClient::FailureReason() const {
  return state_->failure;
}

bool CurlHttpClient::FailedInTheNetwork() const {
  return state_->networkFailure;
}

void CurlHttpClient::Abandon() {
  state_->abandoned = true;
}

}  // namespace quorvane
