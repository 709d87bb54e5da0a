#include "net/curl_http_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string_view>
#include <thread>
#include <utility>

#include "http/http_adapters.h"
#include "net/curl_support.h"
#include "net/shared_certificates.h"

namespace quorvane {

namespace {

// Large enough that a range of the biggest chunk arrives in a few reads.
constexpr long kReceiveBufferBytes = 256 * 1024;
// Room reserved up front for a body, so that a range up to this size is never moved while it
// grows; only the pages the body fills are ever touched.
constexpr std::int64_t kMaxReservedBytes = 16 * 1024 * 1024;
// Below the shortest time-out the downloader gives a request (40.96 s for its smallest range),
// so that a server that never accepts the connection is reported as such.
constexpr long kConnectTimeoutMs = 30000;

}  // namespace

struct CurlHttpRequest::Transfer {
  CurlMulti multi;
  CurlEasy easy;
  CurlHeaderList headerList;
  bool running = false;  // the easy handle is in the multi handle
  bool bodyTooLarge = false;
  bool pausedForRate = false;  // reading waits until the rate limit lets it go on
};

CurlHttpRequest::CurlHttpRequest(std::function<void()> whileWaiting, ProxySetting proxy,
                                 std::shared_ptr<RateLimit> rateLimit)
    : RequestObjectBase(OriginOf, std::move(whileWaiting), std::move(proxy), std::move(rateLimit)),
      transfer_(std::make_unique<Transfer>()) {
  Transfer& t = *transfer_;
  if (!CurlIsReady()) return;
  t.multi.reset(curl_multi_init());
  t.easy.reset(curl_easy_init());
  if (!t.multi || !t.easy) return;
  CURL* easy = t.easy.get();
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed by the base, by the page clients' rule.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  ShareCertificateStore(easy);
  // HTTP/2 carries no reason phrase, and the reason phrase is what the user is shown.
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE,
                   Limit() ? static_cast<long>(Limit()->PieceBytes()) : kReceiveBufferBytes);
  curl_easy_setopt(
      easy, CURLOPT_HEADERFUNCTION,
      +[](char* data, std::size_t size, std::size_t count, void* self) -> std::size_t {
        static_cast<CurlHttpRequest*>(self)->TakeHeaderLine(std::string_view(data, size * count));
        return size * count;
      });
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(
      easy, CURLOPT_WRITEFUNCTION,
      +[](char* data, std::size_t size, std::size_t count, void* self) -> std::size_t {
        auto& request = *static_cast<CurlHttpRequest*>(self);
        const std::size_t length = size * count;
        RequestState& state = request.State();
        // The piece is given again once the transfer goes on.
        if (request.Limit() && request.Limit()->PauseMs() > 0) {
          request.transfer_->pausedForRate = true;
          return CURL_WRITEFUNC_PAUSE;
        }
        // As bytes, so that the copy is one block move rather than a loop over converted chars.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        // Returning less than given fails the transfer.
        if (ReplyBodySink* const sink = SinkFor(state.sink, request.StatusSeen())) {
          if (!sink->Take(bytes, length)) {
            request.transfer_->bodyTooLarge = true;
            return 0;
          }
          state.sunkBytes += static_cast<std::int64_t>(length);
        } else {
          if (static_cast<std::int64_t>(state.body.size() + length) > state.MemoryBodyLimit()) {
            request.transfer_->bodyTooLarge = true;
            return 0;
          }
          state.body.insert(state.body.end(), bytes, bytes + length);
        }
        if (request.Limit()) request.Limit()->Received(static_cast<std::int64_t>(length));
        return length;
      });
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
}

CurlHttpRequest::~CurlHttpRequest() {
  Stop();
}

void CurlHttpRequest::StartHop(const RequestHop& hop) {
  Transfer& t = *transfer_;
  t.bodyTooLarge = false;
  if (!t.easy || !t.multi) {
    Failed(RequestFailure::kCannotConnect);
    return;
  }
  RequestState& state = State();
  t.headerList = HeaderListOf(CurlLines(hop.headerLines));
  // A range that goes to a sink needs no room here.
  if (!state.sink) {
    state.body.reserve(static_cast<std::size_t>(
        std::min(state.bodyLimit - RequestState::kBodySlack, kMaxReservedBytes)));
  }
  UseProxy(t.easy.get(), Proxy(), hop.url);
  // Only out of memory ends up here: no request could be made.
  if (!t.headerList || curl_easy_setopt(t.easy.get(), CURLOPT_URL, hop.url.c_str()) != CURLE_OK ||
      curl_easy_setopt(t.easy.get(), CURLOPT_HTTPGET, 1L) != CURLE_OK ||
      curl_easy_setopt(t.easy.get(), CURLOPT_HTTPHEADER, t.headerList.get()) != CURLE_OK ||
      curl_multi_add_handle(t.multi.get(), t.easy.get()) != CURLM_OK) {
    Failed(RequestFailure::kCannotConnect);
    return;
  }
  // The request goes out on the next ReadyState or wait, which the caller makes at once;
  // moving the transfer on here as well would only cost another look at the socket.
  t.running = true;
}

std::int64_t CurlHttpRequest::BytesReceived() {
  return State().BytesReceived();
}

bool CurlHttpRequest::HeldByRateLimit() {
  return transfer_->pausedForRate;
}

bool CurlHttpRequest::UnderWay() {
  return transfer_->running;
}

void CurlHttpRequest::Advance() {
  Transfer& t = *transfer_;
  if (!t.running) return;
  if (t.pausedForRate) {
    if (Limit()->PauseMs() > 0) return;
    t.pausedForRate = false;
    curl_easy_pause(t.easy.get(), CURLPAUSE_CONT);
  }
  int stillRunning = 0;
  curl_multi_perform(t.multi.get(), &stillRunning);
  int queued = 0;
  CURLcode result = CURLE_OK;
  bool done = false;
  while (CURLMsg* message = curl_multi_info_read(t.multi.get(), &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == t.easy.get()) {
      result = message->data.result;
      done = true;
    }
  }
  if (!done) return;
  // A reply that broke off keeps what it brought, for the caller to judge.
  if (result != CURLE_OK && !t.bodyTooLarge && FailureOf(result) == RequestFailure::kReplyBroken) {
    BrokeOff();
    return;
  }
  long code = 0;
  // A body larger than asked for is dropped, but its status and reason still tell the user
  // what the server said (a large error page, say).
  if ((result != CURLE_OK && !t.bodyTooLarge) ||
      curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code == 0) {
    Failed(result == CURLE_OK ? RequestFailure::kReplyBroken : FailureOf(result));
    return;
  }
  Stop();
  if (t.bodyTooLarge) State().body.clear();
  ReplyArrived(static_cast<int>(code));
}

void CurlHttpRequest::WaitAtMost(std::chrono::steady_clock::duration wait) {
  // With nothing left to watch, curl_multi_poll would sleep its whole time-out, so the base
  // waits only while the transfer runs. It was moved on by whatever ran last (Send,
  // ReadyState, the poll), so it is not moved on again before the poll, which returns at once
  // when the socket has something.
  const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  if (transfer_->pausedForRate) {
    // A paused transfer is not polled: the wait is the pause, as far as it goes.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::min<std::int64_t>(waitMs, Limit()->PauseMs())));
    Advance();
    return;
  }
  curl_multi_poll(transfer_->multi.get(), nullptr, 0, static_cast<int>(waitMs), nullptr);
  Advance();
}

// Takes the handle out of the multi handle; a transfer that has not ended closes its
// connection, so nothing of its reply can reach the next request.
void CurlHttpRequest::Stop() {
  Transfer& t = *transfer_;
  if (t.running) curl_multi_remove_handle(t.multi.get(), t.easy.get());
  t.running = false;
  // Out of the multi handle, the transfer has nothing left to deliver.
  if (std::exchange(t.pausedForRate, false)) curl_easy_pause(t.easy.get(), CURLPAUSE_CONT);
}

std::shared_ptr<HttpRequest> MakeRequestObject(std::function<void()> whileWaiting,
                                               ProxySetting proxy,
                                               std::shared_ptr<RateLimit> rateLimit) {
  return std::make_shared<CurlHttpRequest>(std::move(whileWaiting), std::move(proxy),
                                           std::move(rateLimit));
}

}  // namespace quorvane
