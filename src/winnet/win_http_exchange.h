#pragma once

#include <windows.h>

#include <winhttp.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/http_request.h"
#include "download/rate_limit.h"
#include "fetch/proxy_setting.h"
#include "fetch/redirect_hop.h"
#include "text/text.h"
#include "winnet/win_http_job.h"

namespace quorvane {

// One WinHTTP request and its reply, which both WinHTTP adapters run within a job.

// A WinHTTP handle, closed when this object goes.
class WinHttpHandle {
 public:
  WinHttpHandle() = default;
  explicit WinHttpHandle(HINTERNET handle) : handle_(handle) {}
  WinHttpHandle(const WinHttpHandle&) = delete;
  WinHttpHandle& operator=(const WinHttpHandle&) = delete;
  ~WinHttpHandle() { Reset(); }

  void Reset(HINTERNET handle = nullptr) {
    if (handle_ != nullptr) ::WinHttpCloseHandle(handle_);
    handle_ = handle;
  }
  [[nodiscard]] HINTERNET Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_ = nullptr;
};

// WinHTTP sessions, one for each proxy the requests use (Wine honours a proxy only when the
// session names it). A session sends no agent of its own: a caller's agent is one of its header
// lines, so that it goes out after Host as libcurl sends it. Without a proxy a session connects
// directly, whatever the system's settings.
class SessionPool {
 public:
  // The session for `proxy` (as the setting gives it, a scheme in front and a path after are
  // left out; empty: direct); null when none can be opened.
  [[nodiscard]] HINTERNET For(const std::string& proxy);

 private:
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<WinHttpHandle>> sessions_;
};

// One request and its reply, without following a redirect.
struct WinHttpExchange {
  std::string url;  // absolute, http or https
  std::string verb = "GET";
  std::vector<std::string> headerLines;  // "Name: value", sent in this order
  bool withBody = false;
  Bytes requestBody;
  bool cookies = true;  // the session's cookies are sent and kept
  // The proxy is chosen in the job from this: looking up the system's may take its time.
  ProxySetting proxy;
  std::int64_t maxBodyBytes = 0;  // of a body in replyBody; 0: no bound
  // Counts the body bytes as they arrive, for a caller on another thread; null: not counted.
  std::shared_ptr<std::atomic<std::int64_t>> bodyBytesSoFar;
  // True while reading waits for the rate limit, for a caller on another thread; may be null.
  std::shared_ptr<std::atomic<bool>> heldByRate;
  // Where the body of a range goes instead of replyBody (SinkFor decides which replies are
  // ranges); null: replyBody. Called on the job's thread.
  std::shared_ptr<ReplyBodySink> bodySink;
  // The rate the body keeps to, with whatever else shares it; null: as fast as it comes.
  std::shared_ptr<RateLimit> rateLimit;

  // The reply.
  DWORD error = 0;  // a WinHTTP error: no complete reply
  int status = 0;
  std::string rawHeaders;  // the status line and header lines, each ended by "\r\n"
  Bytes replyBody;
  std::int64_t sunkBytes = 0;  // the body bytes bodySink took
  bool tooLarge = false;
  std::string location;  // the reply's Location, as it came
};

// Runs `exchange` to its end within `job`, in the session of its proxy (the system's where the
// setting asks for it).
void RunExchange(SessionPool& sessions, WinHttpExchange& exchange, Job& job);

// Scheme, "host:port" and validity of an absolute URL; valid only for http and https.
[[nodiscard]] Origin OriginOf(const std::string& url);

}  // namespace quorvane
