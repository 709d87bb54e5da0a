#pragma once

#include <windows.h>

#include <winhttp.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/http_request.h"
#include "fetch/proxy_setting.h"
#include "fetch/redirect_hop.h"
#include "text/text.h"

namespace quorvane {

// Plumbing both WinHTTP adapters share. Their requests run the blocking WinHTTP calls on a
// thread of their own, so that the caller can keep a window painted and end a request at once
// (a request handle closed from another thread may still hold its call until a time-out).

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
  // The session for `proxy` ("host:port", empty: direct); null when none can be opened.
  [[nodiscard]] HINTERNET For(const std::string& proxy);

 private:
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<WinHttpHandle>> sessions_;
};

// The proxy ("host:port") that `setting` names for `url`, empty for a direct connection.
[[nodiscard]] std::string ProxyFor(const ProxySetting& setting, const std::string& url);

// One request and its reply, without following a redirect.
struct Exchange {
  std::string url;  // absolute, http or https
  std::string verb = "GET";
  std::vector<std::string> headerLines;  // "Name: value", sent in this order
  const Bytes* requestBody = nullptr;    // null: none
  bool cookies = true;                   // the session's cookies are sent and kept
  std::string proxy;                     // "host:port"; empty: direct
  std::int64_t maxBodyBytes = 0;         // 0: no bound

  // The reply.
  DWORD error = 0;  // a WinHTTP error: no complete reply
  int status = 0;
  std::string statusText;
  std::string rawHeaders;  // the status line and header lines, each ended by "\r\n"
  Bytes replyBody;
  bool tooLarge = false;
  std::string location;  // an absolute redirect target, when the reply names one
};

// Blocking work on a thread of its own, which the caller waits for in steps or leaves behind at
// once: a cancelled job closes its request, and whatever it still does is never looked at.
class Job {
 public:
  Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  ~Job();

  // Starts `work` on a new thread; the job is done when it returns.
  [[nodiscard]] static std::shared_ptr<Job> Start(std::function<void(Job&)> work);

  // True once done; waits at most `limit` for it.
  [[nodiscard]] bool WaitFor(std::chrono::steady_clock::duration limit);
  [[nodiscard]] bool Done() { return WaitFor(std::chrono::steady_clock::duration::zero()); }
  // Ends the request under way, if any, and keeps the job from starting another.
  void Cancel();
  [[nodiscard]] bool Cancelled() const { return cancelled_.load(); }

  // For RunExchange: the request that Cancel closes.
  void Publish(HINTERNET request);
  // False when Cancel has closed the request already.
  [[nodiscard]] bool Unpublish();

 private:
  std::atomic<HINTERNET> request_{nullptr};
  std::atomic<bool> cancelled_{false};
  HANDLE done_;  // a manual-reset event
};

// Runs `exchange` to its end within `job`, in the session of its proxy.
void RunExchange(SessionPool& sessions, Exchange& exchange, Job& job);

// Scheme, "host:port" and validity of an absolute URL; valid only for http and https.
[[nodiscard]] Origin OriginOf(const std::string& url);

// Why no reply came, for a WinHTTP error.
[[nodiscard]] RequestFailure FailureOf(DWORD error);
// The error in a line of English.
[[nodiscard]] std::string DescribeError(DWORD error);

}  // namespace quorvane
