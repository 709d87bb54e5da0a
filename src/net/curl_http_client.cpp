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

// A reply that sends nothing for this long ends the request, so that a window never waits
// for ever on a stalled server.
constexpr long kStallSeconds = 60;
// Most room reserved up front for a body whose length is announced, bound or not: a server may
// announce far more than it sends. Beyond it the body grows as it arrives.
constexpr std::int64_t kMaxReservedBytes = 64 << 20;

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

// The request's header lines for libcurl, each made safe for the wire; a line with a name and
// nothing after its colon keeps its header, with an empty value.
std::vector<std::string> HeaderLines(const Text& headers) {
  std::vector<std::string> lines;
  for (const Text& line : SafeHeaderLines(headers)) {
    const int colon = FindText(line, ":");
    if (colon > 1 && TrimSpaces(TextRight(line, TextLength(line) - colon)).empty()) {
      lines.push_back(EmptyHeaderLine(TextLeft(line, colon - 1)));
    } else {
      lines.push_back(line);
    }
  }
  return lines;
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
  explicit State(PageClientState& pageState) : page(pageState) {}

  PageClientState& page;
  std::function<void()> whileWaiting;
  CurlShare cookieStore;

  CurlMulti multi;
  std::string proxyAddress;
  bool proxyForHttpOnly = false;
  ProxySetting proxySetting;

  BodySink reply;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  char errorText[CURL_ERROR_SIZE] = {};

  // The status and redirect target of the latest exchange.
  long status = 0;
  std::string location;

  // One exchange; its reply lands in the page's header block, reply, status and location. A
  // failure is described in the page's failure.
  CURLcode Exchange(const RequestHop& hop, const Bytes& body) {
    ClearReply();
    const CurlEasy easy(curl_easy_init());
    if (!easy) return CURLE_FAILED_INIT;
    const CurlHeaderList list = HeaderListOf(hop.headerLines);
    if (!list) return CURLE_OUT_OF_MEMORY;
    Configure(easy.get(), hop.url, hop.verb, list.get(), hop.withBody ? &body : nullptr);
    if (curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK) return CURLE_FAILED_INIT;
    const bool outOfTime = RunToEnd();
    if (page.abandoned) {
      curl_multi_remove_handle(multi.get(), easy.get());
      ClearReply();
      page.failure = kAbandonedFailure;
      return CURLE_ABORTED_BY_CALLBACK;
    }
    const CURLcode result = TakeResult(easy.get(), outOfTime);
    curl_multi_remove_handle(multi.get(), easy.get());
    DescribeFailure(result, outOfTime);
    // A reply beyond its bounds is no reply.
    if (outOfTime || reply.tooLarge) {
      page.replyHeaders.clear();
      reply.body.clear();
    }
    return result;
  }

  void ClearReply() {
    page.replyHeaders.clear();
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
    if (!page.agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, page.agent.c_str());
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
    if (!page.flags.noCookies && cookieStore) {
      curl_easy_setopt(easy, CURLOPT_SHARE, cookieStore.get());
      curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, KeepBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, KeepHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &page.replyHeaders);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  }

  // Drives the transfer until it ends, is abandoned or runs out of time (then true), calling
  // `whileWaiting` along the way.
  bool RunToEnd() {
    auto lastCall = std::chrono::steady_clock::now();
    int running = 1;
    while (!page.abandoned && curl_multi_perform(multi.get(), &running) == CURLM_OK &&
           running != 0) {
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
      page.failure = page.TimeLimitFailure();
    } else if (reply.tooLarge) {
      page.failure = page.SizeLimitFailure();
    } else if (result != CURLE_OK && errorText[0] != '\0') {
      page.failure = errorText;
    }
  }

  // Follows redirects as the request allows; the last exchange's reply stays.
  void Run(std::vector<std::string> lines, const Bytes& body) {
    page.failure.clear();
    page.networkFailure = false;
    reply.maxBytes = page.flags.bounds.maxBodyBytes;
    deadline.reset();
    if (page.flags.bounds.timeLimitMs > 0) {
      deadline = std::chrono::steady_clock::now() +
                 std::chrono::milliseconds(page.flags.bounds.timeLimitMs);
    }
    RequestHop hop = FirstHop(page.url, page.verb, std::move(lines), body, page.flags);
    for (;;) {
      const CURLcode result = Exchange(hop, body);
      if (result != CURLE_OK && page.failure.empty()) page.failure = curl_easy_strerror(result);
      // A body over the limit is this side's refusal, not the network's.
      page.networkFailure = result != CURLE_OK && !reply.tooLarge;
      if (result != CURLE_OK ||
          !FollowRedirect(hop, static_cast<int>(status), location, OriginOf)) {
        return;
      }
    }
  }
};

CurlHttpClient::CurlHttpClient(std::function<void()> whileWaiting, ProxySetting proxy)
    : PageClientBase(OriginOf), state_(std::make_unique<State>(Page())) {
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
  if (CurlIsReady()) s.multi.reset(curl_multi_init());
  if (!s.multi) return Refuse("libcurl cannot be set up");
  OpenSession(agent);
  s.proxyForHttpOnly = ToLowerCase(TextLeft(proxy, 5)) == "http=";
  s.proxyAddress = s.proxyForHttpOnly ? TextRight(proxy, TextLength(proxy) - 5) : proxy;
  return true;
}

void CurlHttpClient::Send(const Text& headers, const Bytes& body) {
  if (!Page().requestOpen) return;
  Page().abandoned = false;
  state_->Run(HeaderLines(headers), body);
}

Bytes CurlHttpClient::TakeBody() {
  return std::exchange(state_->reply.body, Bytes());
}

void CurlHttpClient::CloseRequest() {
  PageClientBase::CloseRequest();
  state_->reply.body = Bytes();
}

void CurlHttpClient::Close() {
  CloseSession();
  state_->multi.reset();
}

}  // namespace quorvane
