#include "winnet/win_http_support.h"

#include <process.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <string>
#include <system_error>
#include <utility>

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

// A redirect target made absolute against the address it came from.
std::string Resolve(const std::string& base, const std::string& target) {
  if (target.empty()) return {};
  const auto schemeEnd = target.find("://");
  if (schemeEnd != std::string::npos && target.find_first_of("/?#") > schemeEnd) return target;
  const auto baseSchemeEnd = base.find("://");
  if (baseSchemeEnd == std::string::npos) return {};
  if (target.starts_with("//")) return base.substr(0, baseSchemeEnd + 1) + target;
  const auto pathStart = base.find('/', baseSchemeEnd + 3);
  const std::string root = base.substr(0, pathStart);
  if (target.front() == '/') return root + target;
  std::string path = pathStart == std::string::npos ? "/" : base.substr(pathStart);
  path = path.substr(0, path.find_first_of("?#"));
  return root + path.substr(0, path.rfind('/') + 1) + target;
}

bool ReadBody(HINTERNET request, Exchange& exchange) {
  std::vector<char> buffer(kReadBytes);
  exchange.replyBody.reserve(static_cast<std::size_t>(
      exchange.maxBodyBytes > 0 ? std::min(exchange.maxBodyBytes, kMaxReservedBytes) : 0));
  for (;;) {
    // What has arrived is taken as it comes, so that the bytes a stalled reply brought are
    // counted, instead of a read waiting to fill its buffer.
    DWORD available = 0;
    if (!::WinHttpQueryDataAvailable(request, &available)) return false;
    if (available == 0) return true;
    DWORD n = 0;
    if (!::WinHttpReadData(request, buffer.data(), std::min(available, kReadBytes), &n)) {
      return false;
    }
    if (n == 0) return true;
    if (exchange.maxBodyBytes > 0 &&
        static_cast<std::int64_t>(exchange.replyBody.size() + n) > exchange.maxBodyBytes) {
      exchange.tooLarge = true;
      return true;
    }
    exchange.replyBody.insert(exchange.replyBody.end(), buffer.begin(), buffer.begin() + n);
    if (exchange.bodyBytesSoFar) *exchange.bodyBytesSoFar += n;
  }
}

}  // namespace

HINTERNET SessionPool::For(const std::string& proxy) {
  const std::lock_guard lock(mutex_);
  std::unique_ptr<WinHttpHandle>& session = sessions_[proxy];
  if (!session || !*session) {
    const std::wstring name = Widened(proxy);
    session = std::make_unique<WinHttpHandle>(
        proxy.empty() ? ::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                      WINHTTP_NO_PROXY_BYPASS, 0)
                      : ::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, name.c_str(),
                                      WINHTTP_NO_PROXY_BYPASS, 0));
  }
  return session->Get();
}

std::string ProxyFor(const ProxySetting& setting, const std::string& url) {
  const Origin origin = OriginOf(url);
  std::string proxy = origin.scheme == "https" ? setting.https : setting.http;
  if (proxy.empty() || !origin.valid) return {};
  // Hosts reached directly, in libcurl's form: "*", or names matched whole or as a domain.
  const std::string host = origin.hostAndPort.substr(0, origin.hostAndPort.rfind(':'));
  for (std::size_t start = 0; start <= setting.noProxy.size();) {
    std::size_t end = setting.noProxy.find(',', start);
    if (end == std::string::npos) end = setting.noProxy.size();
    std::string entry = setting.noProxy.substr(start, end - start);
    entry.erase(0, entry.find_first_not_of(" \t"));
    entry.erase(entry.find_last_not_of(" \t") + 1);
    if (entry.starts_with('.')) entry.erase(0, 1);
    if (entry == "*" ||
        (!entry.empty() && (ToLowerCase(host) == ToLowerCase(entry) ||
                            ToLowerCase(host).ends_with("." + ToLowerCase(entry))))) {
      return {};
    }
    start = end + 1;
  }
  if (const auto at = proxy.find("://"); at != std::string::npos) proxy.erase(0, at + 3);
  return proxy.substr(0, proxy.find('/'));
}

Job::Job() : done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (done_ == nullptr)
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                            "CreateEvent");
}

Job::~Job() {
  ::CloseHandle(done_);
}

std::shared_ptr<Job> Job::Start(std::function<void(Job&)> work) {
  auto job = std::make_shared<Job>();
  // The thread holds the job as long as it runs, so the caller may drop it at any time.
  struct Start {
    std::shared_ptr<Job> job;
    std::function<void(Job&)> work;
  };
  auto start = std::make_unique<Start>(Start{job, std::move(work)});
  // A native thread, not std::thread: under Wine a winpthreads thread created and detached once
  // per request now and then never ran, leaving its request unanswered for good.
  const auto run = [](void* context) -> unsigned {
    const std::unique_ptr<Start> owned(static_cast<Start*>(context));
    owned->work(*owned->job);
    ::SetEvent(owned->job->done_);
    return 0;
  };
  const auto thread = ::_beginthreadex(nullptr, 0, run, start.get(), 0, nullptr);
  if (thread == 0) {
    throw std::system_error(errno, std::generic_category(), "_beginthreadex");
  }
  start.release();
  ::CloseHandle(reinterpret_cast<HANDLE>(thread));
  return job;
}

bool Job::WaitFor(std::chrono::steady_clock::duration limit) {
  // Rounded up, so that a wait is never shorter than asked for.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(
      std::max(limit, std::chrono::steady_clock::duration::zero()));
  const DWORD timeout = static_cast<DWORD>(std::min<long long>(ms.count(), INFINITE - 1));
  return ::WaitForSingleObject(done_, timeout) == WAIT_OBJECT_0;
}

void Job::Cancel() {
  cancelled_.store(true);
  if (HINTERNET request = request_.exchange(nullptr); request != nullptr) {
    ::WinHttpCloseHandle(request);
  }
}

void Job::Publish(HINTERNET request) {
  request_.store(request);
  // A Cancel that came before the request was there closes it now.
  if (cancelled_.load()) Cancel();
}

bool Job::Unpublish() {
  return request_.exchange(nullptr) != nullptr;
}

void RunExchange(SessionPool& sessions, Exchange& exchange, Job& job) {
  exchange.error = 0;
  const auto fail = [&exchange](DWORD error) {
    exchange.error = error;
    exchange.status = 0;
    exchange.statusText.clear();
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

  const HINTERNET session = sessions.For(exchange.proxy);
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
  const DWORD bodyBytes =
      exchange.requestBody != nullptr ? static_cast<DWORD>(exchange.requestBody->size()) : 0;
  void* bodyData =
      bodyBytes > 0 ? const_cast<std::uint8_t*>(exchange.requestBody->data()) : nullptr;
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
  exchange.statusText = Narrowed(QueryText(request, WINHTTP_QUERY_STATUS_TEXT));
  exchange.rawHeaders = HeaderBlock(request);
  exchange.location = Resolve(exchange.url, Narrowed(QueryText(request, WINHTTP_QUERY_LOCATION)));
  exchange.replyBody.clear();
  exchange.tooLarge = false;
  if (!ReadBody(request, exchange)) {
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
      exchange.verb != "HEAD" && exchange.replyBody.size() < length) {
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

RequestFailure FailureOf(DWORD error) {
  switch (error) {
    case 0:
      return RequestFailure::kNone;
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
    case ERROR_WINHTTP_INVALID_URL:
      return RequestFailure::kUnsupportedAddress;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return RequestFailure::kHostNotFound;
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return RequestFailure::kCannotConnect;
    case ERROR_WINHTTP_TIMEOUT:
      return RequestFailure::kConnectTimedOut;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
      return RequestFailure::kTlsFailed;
    default:
      return RequestFailure::kReplyBroken;
  }
}

std::string DescribeError(DWORD error) {
  switch (FailureOf(error)) {
    case RequestFailure::kNone:
      return {};
    case RequestFailure::kUnsupportedAddress:
      return "the address is not an http or https address";
    case RequestFailure::kHostNotFound:
      return "the host name could not be resolved";
    case RequestFailure::kCannotConnect:
      return "the server could not be reached";
    case RequestFailure::kConnectTimedOut:
      return "the server did not answer in time";
    case RequestFailure::kTlsFailed:
      return "the secure connection could not be made or verified";
    case RequestFailure::kReplyBroken:
      break;
  }
  return "the reply broke off or was not HTTP (WinHTTP error " + std::to_string(error) + ")";
}

}  // namespace quorvane
