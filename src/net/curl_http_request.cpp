#include "net/curl_http_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "download/paced_wait.h"
#include "download/request_state.h"
#include "fetch/absolute_url.h"
#include "fetch/redirect_hop.h"
#include "fetch/safe_request_text.h"
#include "net/curl_support.h"

namespace quorvane {

namespace {

using std::chrono::steady_clock;

// Large enough that a range of the biggest chunk arrives in a few reads.
constexpr long kReceiveBufferBytes = 256 * 1024;
// Room reserved up front for a body, so that a range up to this size is never moved while it
// grows; only the pages the body fills are ever touched.
constexpr std::int64_t kMaxReservedBytes = 16 * 1024 * 1024;
// Below the shortest time-out the downloader gives a request (40.96 s for its smallest range),
// so that a server that never accepts the connection is reported as such.
constexpr long kConnectTimeoutMs = 30000;

// A text never holds a zero byte; a reply may.
std::string_view BeforeZero(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

// libcurl would guess a scheme for an address without one.
bool IsHttpUrl(const Text& url) {
  const Text lower = ToLowerCase(url.substr(0, 8));
  return lower.starts_with("http://") || lower.starts_with("https://");
}

}  // namespace

struct CurlHttpRequest::Transfer {
  PacedWait waiting;
  CurlMulti multi;
  CurlEasy easy;
  CurlHeaderList headerList;
  ProxySetting proxy;

  RequestState state;
  RequestHop hop;
  bool running = false;  // the easy handle is in the multi handle
  bool bodyTooLarge = false;

  ~Transfer() { Stop(); }

  void Configure() {
    if (!CurlIsReady()) return;
    multi.reset(curl_multi_init());
    easy.reset(curl_easy_init());
    if (!multi || !easy) return;
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, by the rule the page clients keep.
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    // HTTP/2 carries no reason phrase, and the reason phrase is what the user is shown.
    curl_easy_setopt(easy.get(), CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy.get(), CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(easy.get(), CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy.get(), CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, this);
  }

  // Takes the handle out of the multi handle; a transfer that has not ended closes its
  // connection, so nothing of its reply can reach the next request.
  void Stop() {
    if (running) curl_multi_remove_handle(multi.get(), easy.get());
    running = false;
  }

  void Fail(RequestFailure why) {
    Stop();
    state.Fail(why);
  }

  void Start() {
    hop = RequestHop{.url = state.url, .verb = "GET"};
    for (const auto& [name, value] : state.requestHeaders) {
      hop.headerLines.push_back(value.empty() ? EmptyHeaderLine(name) : name + ": " + value);
    }
    if (!IsHttpUrl(state.url)) {
      state.ClearReply();
      Fail(RequestFailure::kUnsupportedAddress);
      return;
    }
    StartHop();
  }

  void StartHop() {
    state.ClearReply();
    bodyTooLarge = false;
    headerList = HeaderListOf(hop.headerLines);
    state.body.reserve(
        static_cast<std::size_t>(std::min(state.bodyLimit - kBodySlack, kMaxReservedBytes)));
    UseProxy(easy.get(), proxy, hop.url);
    // Only out of memory, or a method other than GET, ends up here: no request could be made.
    if (!headerList || !state.isGet ||
        curl_easy_setopt(easy.get(), CURLOPT_URL, hop.url.c_str()) != CURLE_OK ||
        curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L) != CURLE_OK ||
        curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headerList.get()) != CURLE_OK ||
        curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK) {
      Fail(RequestFailure::kCannotConnect);
      return;
    }
    // The request goes out on the next ReadyState or wait, which the caller makes at once;
    // moving the transfer on here as well would only cost another look at the socket.
    running = true;
  }

  // Moves the transfer on as far as it can go without blocking.
  void Perform() {
    if (!running) return;
    int stillRunning = 0;
    curl_multi_perform(multi.get(), &stillRunning);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy.get()) {
        Finish(message->data.result);
      }
    }
  }

  void Finish(CURLcode result) {
    long code = 0;
    // A body larger than asked for is dropped, but its status and reason still tell the user
    // what the server said (a large error page, say).
    if ((result != CURLE_OK && !bodyTooLarge) ||
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code == 0) {
      Fail(result == CURLE_OK ? RequestFailure::kReplyBroken : FailureOf(result));
      return;
    }
    Stop();
    switch (
        FollowRedirect(hop, static_cast<int>(code), AbsoluteUrl(hop.url, Location()), OriginOf)) {
      case RedirectStep::kFollowed:
        StartHop();
        return;
      case RedirectStep::kDowngrade:
        Fail(RequestFailure::kInsecureRedirect);
        return;
      case RedirectStep::kNotHttp:
        Fail(RequestFailure::kUnsupportedAddress);
        return;
      case RedirectStep::kFinal:
      case RedirectStep::kTooMany:
        break;
    }
    if (bodyTooLarge) state.body.clear();
    state.status = static_cast<int>(code);
    state.readyState = kReadyStateComplete;
  }

  [[nodiscard]] std::string Location() const {
    for (const auto& [name, value] : state.responseHeaders) {
      if (ToLowerCase(name) == "location") return value;
    }
    return {};
  }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const std::string_view line = BeforeZero(std::string_view(data, size * count));
    // Each status line starts a new reply (a redirect, an interim reply); only the last counts.
    if (line.starts_with("HTTP/")) {
      transfer.state.responseHeaders.clear();
      const auto codeStart = line.find(' ');
      const auto reasonStart =
          codeStart == std::string_view::npos ? codeStart : line.find(' ', codeStart + 1);
      transfer.state.statusText = reasonStart == std::string_view::npos
                                      ? Text()
                                      : TrimWhitespace(line.substr(reasonStart + 1));
      return size * count;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      transfer.state.responseHeaders.emplace_back(TrimWhitespace(line.substr(0, colon)),
                                                  TrimWhitespace(line.substr(colon + 1)));
    }
    return size * count;
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const std::size_t length = size * count;
    // Returning less than given fails the transfer.
    Bytes& body = transfer.state.body;
    if (static_cast<std::int64_t>(body.size() + length) > transfer.state.bodyLimit) {
      transfer.bodyTooLarge = true;
      return 0;
    }
    // As bytes, so that the copy is one block move rather than a loop over converted chars.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    body.insert(body.end(), bytes, bytes + length);
    return length;
  }
};

CurlHttpRequest::CurlHttpRequest(std::function<void()> whileWaiting, ProxySetting proxy)
    : transfer_(std::make_unique<Transfer>()) {
  Transfer& t = *transfer_;
  if (whileWaiting) {
    // The routine may call back into this object, even abort the request; the transfer is
    // moved on before the wait looks at it again.
    t.waiting = PacedWait([&t, routine = std::move(whileWaiting)] {
      routine();
      t.Perform();
    });
  }
  t.proxy = std::move(proxy);
  t.Configure();
}

CurlHttpRequest::~CurlHttpRequest() = default;

void CurlHttpRequest::Open(const Text& method, const Text& url, bool /*asynchronous*/) {
  transfer_->Stop();
  transfer_->state.Open(method, url);
}

void CurlHttpRequest::SetRequestHeader(const Text& name, const Text& value) {
  Transfer& t = *transfer_;
  if (t.running || !t.state.TakesHeader(name)) return;
  t.state.AddHeader(name, SafeHeaderValue(name, TrimWhitespace(value)));
}

void CurlHttpRequest::Send() {
  Transfer& t = *transfer_;
  if (t.state.readyState != RequestState::kOpened || t.running) return;
  if (!t.easy || !t.multi) {
    t.Fail(RequestFailure::kCannotConnect);
    return;
  }
  t.Start();
}

int CurlHttpRequest::ReadyState() {
  transfer_->Perform();
  return transfer_->state.readyState;
}

void CurlHttpRequest::WaitForResponse(int milliseconds) {
  Transfer& t = *transfer_;
  // A reply that is already complete must not cost a wait: with nothing left to watch,
  // curl_multi_poll would sleep its whole time-out. The transfer was moved on by whatever ran
  // last (Send, ReadyState, the poll), so it is not moved on again before the poll, which
  // returns at once when the socket has something.
  t.waiting.Wait(
      milliseconds, [&t] { return t.running; },
      [&t](steady_clock::duration wait) {
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
        curl_multi_poll(t.multi.get(), nullptr, 0, static_cast<int>(waitMs), nullptr);
        t.Perform();
      });
}

void CurlHttpRequest::Abort() {
  transfer_->Stop();
  transfer_->state.BackToIdle();
}

int CurlHttpRequest::Status() {
  return transfer_->state.Status();
}

Text CurlHttpRequest::StatusText() {
  return transfer_->state.StatusText();
}

Bytes CurlHttpRequest::ResponseBody() {
  return transfer_->state.ResponseBody();
}

RequestFailure CurlHttpRequest::Failure() {
  return transfer_->state.Failure();
}

Text CurlHttpRequest::GetResponseHeader(const Text& name) {
  return transfer_->state.GetResponseHeader(name);
}

}  // namespace quorvane
