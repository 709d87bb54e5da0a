/*
 * Carries one exchange of a page fetch over libcurl and blocks until it has ended or the wait is
 * given up. Carry makes a fresh easy handle for each hop, has State::Configure set it up, and
 * drives it through a multi handle that lives as long as the client, asking KeepWaiting between
 * polls. Meanwhile KeepBody and KeepHeaderLine fill the sinks in State, whose content Carry
 * finally moves into the HopReply. Open connections and cookies outlast a hop because the multi
 * and share handles do.
 */
#include "net/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "download/outcome.h"
#include "http/http_adapters.h"
#include "net/curl_support.h"
#include "vocabulary/keep_painted_period.h"

namespace quorvane {

namespace {

// A reply that sends nothing for this long ends the request, so that a window never waits
// for ever on a stalled server.
constexpr long kStallSeconds = 60;
// Most room reserved up front for a body whose length is announced, bound or not: a server may
// announce far more than it sends. Beyond it the body grows as it arrives.
constexpr std::int64_t kMaxReservedBytes = 64 << 20;

// Gathers one hop's body. The easy handle is kept here because the write callback gets only this
// pointer and has to ask for the announced length.
struct BodySink {
  Bytes body;
  CURL* easy = nullptr;
  std::int64_t maxBytes = 0;  // 0: no bound
  bool tooLarge = false;
};

std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<BodySink*>(user);
  const std::size_t length = size * count;
  // With a bound of 1000 and 900 bytes held, a piece of 100 still fits, while one of 200 is
  // dropped whole and ends the transfer.
  if (sink.maxBytes > 0 && static_cast<std::int64_t>(sink.body.size() + length) > sink.maxBytes) {
    sink.tooLarge = true;
    return 0;  // fails the transfer
  }
  // Room for the whole announced body at once, so that a large body is not copied as it grows.
  curl_off_t announced = -1;
  if (sink.body.empty() &&
      curl_easy_getinfo(sink.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
      announced > 0) {
    // An announced 10 MiB under a bound of 1 MiB reserves 1 MiB; an announced 200 MiB without a
    // bound reserves 64 MiB.
    const std::int64_t room =
        sink.maxBytes > 0 ? std::min(sink.maxBytes, kMaxReservedBytes) : kMaxReservedBytes;
    sink.body.reserve(static_cast<std::size_t>(std::min<std::int64_t>(announced, room)));
  }
  sink.body.insert(sink.body.end(), data, data + length);
  return length;
}

// The status line and header lines of the latest response only, each ended by CR LF, and its
// Location as it came.
struct HeaderSink {
  std::string block;
  std::string location;
};

// Must return the full length it was given, not that of the trimmed line, or libcurl fails the
// transfer.
std::size_t KeepHeaderLine(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<HeaderSink*>(user);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // A new status line means that what came before belonged to an interim reply, so it is dropped.
  if (line.rfind("HTTP/", 0) == 0) {
    sink.block.clear();
    sink.location.clear();
  }
  // "location:" is 9 characters long, so the value starts at index 9.
  if (ToLowerCase(TextLeft(line, 9)) == "location:") sink.location = TrimSpaces(line.substr(9));
  if (!line.empty()) sink.block += line + "\r\n";
  return size * count;
}

}  // namespace

// The sinks and the error text serve one hop at a time: a second Carry begun during the first
// would reset them while libcurl still writes there.
struct CurlHttpClient::State {
  CurlShare cookieStore;
  CurlMulti multi;
  BodySink reply;
  HeaderSink headers;
  char errorText[CURL_ERROR_SIZE] = {};

  // libcurl copies neither the header list nor the body, and it writes to the sinks and errorText
  // through plain pointers, so all of them must live until the transfer is over.
  void Configure(CURL* easy, const RequestHop& hop, const ClientRequest& request,
                 curl_slist* headerList, const Bytes& body, const ProxySetting& proxy) {
    reply.easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, hop.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back as a normal reply with its Location, for the caller of Carry to act
    // on.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Together with the next option: less than 1 byte a second on average over kStallSeconds ends
    // the transfer.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    if (hop.withBody) {
      static const char kNothing[] = "";
      // The explicit size lets a body contain zero bytes.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      // The pointer must not be null even for an empty body, or libcurl would ask its read
      // callback for the data.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                       body.empty() ? kNothing : reinterpret_cast<const char*>(body.data()));
      // Setting the post fields already makes this a POST; for other verbs only the word in the
      // request line is changed.
      if (hop.verb != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, hop.verb.c_str());
    } else {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    UseProxy(easy, proxy, hop.url);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // A handle never tied to the store neither sends its cookies nor adds to them.
    if (!request.noCookies && cookieStore) {
      curl_easy_setopt(easy, CURLOPT_SHARE, cookieStore.get());
      curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, KeepBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, KeepHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &headers);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  }

  // The transfer's result once it has ended.
  CURLcode TakeResult(CURL* easy) {
    // Stands when no end of this transfer was reported, as after a failed curl_multi_perform.
    CURLcode result = CURLE_RECV_ERROR;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
        result = message->data.result;
      }
    }
    return result;
  }
};

CurlHttpClient::CurlHttpClient(std::function<void()> whileWaiting, ProxySetting proxy)
    : PageClientBase(OriginOf, std::move(whileWaiting), std::move(proxy)),
      state_(std::make_unique<State>()) {
  // Without libcurl the multi handle stays empty, and each Carry then reports kCannotConnect.
  if (!CurlIsReady()) return;
  state_->multi.reset(curl_multi_init());
  state_->cookieStore.reset(curl_share_init());
  if (state_->cookieStore) {
    // No lock callbacks are set on the share, so it must stay on one thread.
    curl_share_setopt(state_->cookieStore.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  }
}

CurlHttpClient::~CurlHttpClient() = default;

HopReply CurlHttpClient::Carry(const RequestHop& hop, const ClientRequest& request,
                               const Bytes& body) {
  State& s = *state_;
  HopReply hopReply;
  PageFailure& failure = hopReply.page.failure;
  s.reply = BodySink{.body = {}, .easy = nullptr, .maxBytes = request.bounds.maxBodyBytes};
  s.headers = HeaderSink{};
  s.errorText[0] = '\0';
  const CurlEasy easy(s.multi ? curl_easy_init() : nullptr);
  const CurlHeaderList list = HeaderListOf(CurlLines(hop.headerLines));
  if (!easy || !list) {
    failure = {.cause = OutcomeCode::kCannotConnect, .reason = "libcurl cannot be set up"};
    return hopReply;
  }
  s.Configure(easy.get(), hop, request, list.get(), body, Proxy());
  if (curl_multi_add_handle(s.multi.get(), easy.get()) != CURLM_OK) {
    failure = {.cause = OutcomeCode::kCannotConnect, .reason = "libcurl cannot be set up"};
    return hopReply;
  }
  int running = 1;
  bool waiting = true;
  // Each poll returns on socket activity or after kWhileWaitingPeriod, so KeepWaiting gets its
  // turn even when the server is silent.
  while (curl_multi_perform(s.multi.get(), &running) == CURLM_OK && running != 0) {
    curl_multi_poll(s.multi.get(), nullptr, 0, static_cast<int>(kWhileWaitingPeriod.count()),
                    nullptr);
    if (!KeepWaiting()) {
      waiting = false;
      break;
    }
  }
  // The result has to be read before the handle is removed, because libcurl discards the handle's
  // pending message with it.
  const CURLcode result = waiting ? s.TakeResult(easy.get()) : CURLE_ABORTED_BY_CALLBACK;
  curl_multi_remove_handle(s.multi.get(), easy.get());
  if (!waiting) return hopReply;
  long status = 0;
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
  hopReply.status = static_cast<int>(status);
  hopReply.location = std::move(s.headers.location);
  hopReply.page.headers = std::move(s.headers.block);
  hopReply.page.body = std::move(s.reply.body);
  // Tested first, because the refused piece also makes libcurl report a write error, which
  // FailureOf would turn into kReplyBroken.
  if (s.reply.tooLarge) {
    failure.cause = OutcomeCode::kReplyTooLarge;
  } else if (result != CURLE_OK) {
    failure = {.cause = OutcomeOf(FailureOf(result)),
               .reason = s.errorText[0] != '\0' ? s.errorText : curl_easy_strerror(result)};
  }
  return hopReply;
}

std::unique_ptr<PageClientBase> MakePageClient(std::function<void()> whileWaiting,
                                               ProxySetting proxy) {
  return std::make_unique<CurlHttpClient>(std::move(whileWaiting), std::move(proxy));
}

}  // namespace quorvane
