#include "winnet/system_proxy.h"

#include <windows.h>

#include <winhttp.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "fetch/proxy_setting.h"
#include "text/wide_text.h"
#include "winnet/win_http_exchange.h"
#include "winnet/win_http_job.h"

namespace quorvane {

namespace {

// Automatic configuration has this long to find its script, and this long again to run it for
// an address; after that the requests go on without it. WinHTTP bounds neither the search (DHCP
// and DNS) nor, under Wine, the script's download by a session's time-outs, and under Wine the
// search has been seen to hang in the desktop program.
constexpr auto kAutomaticLimit = std::chrono::seconds(5);
constexpr int kScriptTimeoutMs = 5000;

// Takes over a text WinHTTP allocated for the caller.
std::string Taken(LPWSTR text) {
  if (text == nullptr) return {};
  std::string taken = Utf8FromWide(text);
  ::GlobalFree(text);
  return taken;
}

struct BrowserSetting {
  bool autoDetect = false;
  std::string autoConfigUrl;
  std::string proxy;
  std::string bypass;
};

BrowserSetting ReadBrowserSetting() {
  BrowserSetting setting;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (::WinHttpGetIEProxyConfigForCurrentUser(&config)) {
    setting.autoDetect = config.fAutoDetect != FALSE;
    setting.autoConfigUrl = Taken(config.lpszAutoConfigUrl);
    setting.proxy = Taken(config.lpszProxy);
    setting.bypass = Taken(config.lpszProxyBypass);
  }
  return setting;
}

// The machine's default (netsh winhttp), for a user who set nothing.
std::string DefaultProxyFor(const std::string& url) {
  WINHTTP_PROXY_INFO info{};
  if (!::WinHttpGetDefaultProxyConfiguration(&info)) return {};
  const std::string proxy = Taken(info.lpszProxy);
  const std::string bypass = Taken(info.lpszProxyBypass);
  return info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY ? ListedProxyFor(proxy, bypass, url)
                                                              : std::string();
}

// What `work` (a proxy, empty for none, or nothing when it failed) gives, from a thread of its
// own; nothing when it did not come before `deadline`. A late answer is dropped with the thread
// that brings it.
template <typename Work>
std::optional<std::string> Bounded(Work work, std::chrono::steady_clock::time_point deadline) {
  auto answer = std::make_shared<std::optional<std::string>>();
  const std::shared_ptr<Job> job = Job::Start([answer, work](Job&) { *answer = work(); });
  if (!job || !job->WaitFor(deadline - std::chrono::steady_clock::now())) return std::nullopt;
  return *answer;
}

class SystemProxies {
 public:
  void Start() {
    const std::lock_guard lock(mutex_);
    StartOnce();
  }

  std::string For(const std::string& url) {
    const std::lock_guard lock(mutex_);
    StartOnce();
    const Origin origin = OriginOf(url);
    const std::string key = origin.scheme + "://" + origin.hostAndPort;
    const auto known = byOrigin_.find(key);
    if (known != byOrigin_.end()) return known->second;
    return byOrigin_[key] = LookUp(url);
  }

 private:
  // Reads the user's setting and, where the user asked for detection, starts the search for a
  // configuration script.
  void StartOnce() {
    if (started_) return;
    started_ = true;
    setting_ = ReadBrowserSetting();
    if (!setting_.autoDetect) return;
    detectionDeadline_ = std::chrono::steady_clock::now() + kAutomaticLimit;
    detected_ = std::make_shared<std::string>();
    detection_ = Job::Start([detected = detected_](Job&) {
      LPWSTR found = nullptr;
      if (::WinHttpDetectAutoProxyConfigUrl(
              WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A, &found)) {
        *detected = Taken(found);
      }
    });
  }

  // The detected script, else the one the user named; empty for none.
  const std::string& ScriptUrl() {
    if (!scriptUrl_) {
      const bool detected =
          detection_ &&
          detection_->WaitFor(detectionDeadline_ - std::chrono::steady_clock::now()) &&
          !detected_->empty();
      scriptUrl_ = detected ? *detected_ : setting_.autoConfigUrl;
      detection_.reset();
    }
    return *scriptUrl_;
  }

  std::string LookUp(const std::string& url) {
    if (const std::optional<std::string> automatic = Automatic(url)) return *automatic;
    if (!setting_.proxy.empty()) return ListedProxyFor(setting_.proxy, setting_.bypass, url);
    return DefaultProxyFor(url);
  }

  // What the configuration script gives, or nothing when there is none or it fails. A script
  // that failed is not asked again for the next origin: each time may take seconds.
  std::optional<std::string> Automatic(const std::string& url) {
    if (automaticFailed_ || ScriptUrl().empty()) return std::nullopt;
    if (!session_) {
      session_ = std::make_shared<WinHttpHandle>(
          ::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                        WINHTTP_NO_PROXY_BYPASS, 0));
      if (!*session_) return std::nullopt;
      ::WinHttpSetTimeouts(session_->Get(), kScriptTimeoutMs, kScriptTimeoutMs, kScriptTimeoutMs,
                           kScriptTimeoutMs);
    }
    auto lookUp = [session = session_, scriptUrl = WideFromUtf8(ScriptUrl()),
                   wideUrl = WideFromUtf8(url), url]() -> std::optional<std::string> {
      WINHTTP_AUTOPROXY_OPTIONS options{};
      options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
      options.lpszAutoConfigUrl = scriptUrl.c_str();
      options.fAutoLogonIfChallenged = TRUE;
      WINHTTP_PROXY_INFO info{};
      if (!::WinHttpGetProxyForUrl(session->Get(), wideUrl.c_str(), &options, &info)) {
        return std::nullopt;
      }
      const std::string proxy = Taken(info.lpszProxy);
      static_cast<void>(Taken(info.lpszProxyBypass));
      // The script has chosen for this very URL, loopback included; of several proxies it
      // names, the first serves.
      return info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY
                 ? ListedProxyFor(proxy, "<-loopback>", url)
                 : std::string();
    };
    std::optional<std::string> proxy =
        Bounded(std::move(lookUp), std::chrono::steady_clock::now() + kAutomaticLimit);
    automaticFailed_ = !proxy;
    return proxy;
  }

  std::mutex mutex_;
  bool started_ = false;
  BrowserSetting setting_;
  std::chrono::steady_clock::time_point detectionDeadline_;
  std::shared_ptr<std::string> detected_;
  std::shared_ptr<Job> detection_;
  std::optional<std::string> scriptUrl_;
  // Shared with a look-up that may outlive its wait.
  std::shared_ptr<WinHttpHandle> session_;
  bool automaticFailed_ = false;
  std::map<std::string, std::string> byOrigin_;
};

SystemProxies& TheSystemProxies() {
  static SystemProxies proxies;
  return proxies;
}

}  // namespace

void StartSystemProxySearch() {
  TheSystemProxies().Start();
}

std::string SystemProxyFor(const std::string& url) {
  return TheSystemProxies().For(url);
}

}  // namespace quorvane
