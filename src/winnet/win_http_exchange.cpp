#include "winnet/win_http_exchange.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "download/request_state.h"
#include "winnet/system_proxy.h"

namespace quorvane {

namespace {

// Large enough that a range of the biggest chunk arrives in a few reads.
constexpr DWORD kReadBytes = 256 * 1024;
// Most room reserved up front for a body; larger ones grow as they arrive.
constexpr std::int64_t kMaxReservedBytes = 1024 * 1024;
// Below the shortest time-out the downloader gives a request, so that a server that never
// accepts the connection is reported as such; a reply that sends nothing for a minute ends.
constexpr int kConnectTimeoutMs = 30000;
constexpr int kStallTimeoutMs = 60000;

// Texts on the wire are bytes; WinHTTP takes them as wide characters, one per byte.
std::wstring Widened(const std::string& text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (const char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return wide;
}

std::string Narrowed(const std::wstring& wide) {
  std::string text;
  text.reserve(wide.size());
  for (const wchar_t c : wide) text += static_cast<char>(c <= 0xFF ? c : '?');
  return text;
}

std::wstring QueryText(HINTERNET request, DWORD info) {
  DWORD bytes = 0;
  ::WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &bytes, WINHTTP_NO_HEADER_INDEX);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return {};
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  if (!::WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &bytes,
                             WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  text.resize(bytes / sizeof(wchar_t));
  return text;
}

// The raw header block without the blank line that ends it.
std::string HeaderBlock(HINTERNET request) {
  std::string block = Narrowed(QueryText(request, WINHTTP_QUERY_RAW_HEADERS_CRLF));
  while (block.ends_with("\r\n\r\n")) block.resize(block.size() - 2);
  return block;
}

// A proxy as a WinHTTP session names it: "host:port".
std::string ProxyName(std::string_view proxy) {
  if (const auto at = proxy.find("://"); at != std::string_view::npos) proxy.remove_prefix(at + 3);
  return std::string(proxy.substr(0, proxy.find('/')));
}

// Waits until the rate limit lets the next piece be read; false when the job was cancelled.
bool KeepToTheRate(RateLimit& limit, const Job& job) {
  for (std::int64_t pause = limit.PauseMs(); pause > 0; pause = limit.PauseMs()) {
    if (job.Cancelled()) return false;
    // In steps, so that a cancel is not held back by a long pause.
    ::Sleep(static_cast<DWORD>(std::min<std::int64_t>(pause, 50)));
  }
  return true;
}

bool ReadBody(HINTERNET request, WinHttpExchange& exchange, const Job& job) {
  RateLimit* const limit = exchange.rateLimit.get();
  const DWORD readBytes = limit ? static_cast<DWORD>(limit->PieceBytes()) : kReadBytes;
  std::vector<char> buffer(readBytes);
  ReplyBodySink* const sink = SinkFor(exchange.bodySink, exchange.status);
  const std::int64_t maxBodyBytes = exchange.maxBodyBytes;
  if (!sink) {
    exchange.replyBody.reserve(
        static_cast<std::size_t>(maxBodyBytes > 0 ? std::min(maxBodyBytes, kMaxReservedBytes) : 0));
  }
  for (;;) {
    // What has arrived is taken as it comes, so that the bytes a stalled reply brought are
    // counted, instead of a read waiting to fill its buffer.
    DWORD available = 0;
    if (!::WinHttpQueryDataAvailable(request, &available)) return false;
    if (available == 0) return true;
    if (limit) {
      if (exchange.heldByRate) *exchange.heldByRate = true;
      const bool goOn = KeepToTheRate(*limit, job);
      if (exchange.heldByRate) *exchange.heldByRate = false;
      if (!goOn) {
        ::SetLastError(ERROR_WINHTTP_OPERATION_CANCELLED);
        return false;
      }
    }
    DWORD n = 0;
    if (!::WinHttpReadData(request, buffer.data(), std::min(available, readBytes), &n)) {
      return false;
    }
    if (n == 0) return true;
    if (limit) limit->Received(n);
    if (sink) {
      if (!sink->Take(reinterpret_cast<const std::uint8_t*>(buffer.data()), n)) {
        exchange.tooLarge = true;
        return true;
      }
      exchange.sunkBytes += n;
    } else {
      if (maxBodyBytes > 0 &&
          static_cast<std::int64_t>(exchange.replyBody.size() + n) > maxBodyBytes) {
        exchange.tooLarge = true;
        return true;
      }
      exchange.replyBody.insert(exchange.replyBody.end(), buffer.begin(), buffer.begin() + n);
    }
    if (exchange.bodyBytesSoFar) *exchange.bodyBytesSoFar += n;
  }
}

}  // namespace

HINTERNET SessionPool::For(const std::string& proxy) {
  const std::lock_guard lock(mutex_);
  std::unique_ptr<WinHttpHandle>& session = sessions_[proxy];
  if (!session || !*session) {
    const std::wstring name = Widened(ProxyName(proxy));
    session = std::make_unique<WinHttpHandle>(
        proxy.empty() ? ::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                      WINHTTP_NO_PROXY_BYPASS, 0)
                      : ::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, name.c_str(),
                                      WINHTTP_NO_PROXY_BYPASS, 0));
  }
  return session->Get();
}

void RunExchange(SessionPool& sessions, WinHttpExchange& exchange, Job& job) {
  exchange.error = 0;
  const auto fail = [&exchange](DWORD error) {
    exchange.error = error;
    exchange.status = 0;
    exchange.rawHeaders.clear();
    exchange.replyBody.clear();
    exchange.location.clear();
  };
  const Origin origin = OriginOf(exchange.url);
  if (!origin.valid) {
    fail(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
    return;
  }
  const std::wstring url = Widened(exchange.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) {
    fail(ERROR_WINHTTP_INVALID_URL);
    return;
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

  const HINTERNET session = sessions.For(ProxyFor(exchange.proxy, exchange.url, SystemProxyFor));
  if (session == nullptr) {
    fail(::GetLastError());
    return;
  }
  const WinHttpHandle connection(::WinHttpConnect(session, host.c_str(), parts.nPort, 0));
  if (!connection) {
    fail(::GetLastError());
    return;
  }
  // The path goes out as given: it is already encoded for the wire.
  const DWORD flags = (secure ? WINHTTP_FLAG_SECURE : 0) | WINHTTP_FLAG_ESCAPE_DISABLE |
                      WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  const std::wstring verb = Widened(exchange.verb);
  const HINTERNET request =
      ::WinHttpOpenRequest(connection.Get(), verb.c_str(), path.c_str(), nullptr,
                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
  if (request == nullptr) {
    fail(::GetLastError());
    return;
  }
  job.Publish(request);
  // Closed here at the end, unless Cancel has closed it already.
  struct Closer {
    Job& job;
    HINTERNET request;
    ~Closer() {
      if (job.Unpublish()) ::WinHttpCloseHandle(request);
    }
  } closer{job, request};
  DWORD disabled = WINHTTP_DISABLE_REDIRECTS | (exchange.cookies ? 0 : WINHTTP_DISABLE_COOKIES);
  ::WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled);
  ::WinHttpSetTimeouts(request, 0, kConnectTimeoutMs, kStallTimeoutMs, kStallTimeoutMs);

  std::string headers;
  for (const std::string& line : exchange.headerLines) headers += line + "\r\n";
  const std::wstring wideHeaders = Widened(headers);
  const DWORD bodyBytes = exchange.withBody ? static_cast<DWORD>(exchange.requestBody.size()) : 0;
  void* bodyData = bodyBytes > 0 ? exchange.requestBody.data() : nullptr;
  if (!::WinHttpSendRequest(
          request, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : wideHeaders.c_str(),
          static_cast<DWORD>(wideHeaders.size()), bodyData, bodyBytes, bodyBytes, 0) ||
      !::WinHttpReceiveResponse(request, nullptr)) {
    fail(::GetLastError());
    return;
  }
  DWORD status = 0;
  DWORD size = sizeof status;
  ::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  exchange.status = static_cast<int>(status);
  exchange.rawHeaders = HeaderBlock(request);
  exchange.location = Narrowed(QueryText(request, WINHTTP_QUERY_LOCATION));
  exchange.replyBody.clear();
  exchange.sunkBytes = 0;
  exchange.tooLarge = false;
  if (!ReadBody(request, exchange, job)) {
    // A body that broke off keeps what arrived, with its status and headers.
    exchange.error = ::GetLastError();
    return;
  }
  // A connection that ends before the announced length is a broken reply, not a short one.
  const std::string announced = Narrowed(QueryText(request, WINHTTP_QUERY_CONTENT_LENGTH));
  std::uint64_t length = 0;
  const auto [end, error] =
      std::from_chars(announced.data(), announced.data() + announced.size(), length);
  if (!exchange.tooLarge && error == std::errc() && end == announced.data() + announced.size() &&
      exchange.verb != "HEAD" &&
      exchange.replyBody.size() + static_cast<std::uint64_t>(exchange.sunkBytes) < length) {
    // What arrived stays: a page fetch keeps it, the request object drops it.
    exchange.error = ERROR_WINHTTP_CONNECTION_ERROR;
  }
}

Origin OriginOf(const std::string& url) {
  Origin origin;
  const std::wstring wide = Widened(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  if (url.empty() || !::WinHttpCrackUrl(wide.c_str(), 0, 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) ||
      parts.dwHostNameLength == 0) {
    return origin;
  }
  origin.valid = true;
  origin.scheme = parts.nScheme == INTERNET_SCHEME_HTTPS ? "https" : "http";
  origin.hostAndPort = Narrowed(std::wstring(parts.lpszHostName, parts.dwHostNameLength)) + ":" +
                       std::to_string(parts.nPort);
  return origin;
}

}  // namespace quorvane
