#include "winnet/system_proxy.h"

#include <windows.h>

#include <winhttp.h>

#include <map>
#include <mutex>
#include <optional>

#include "fetch/proxy_setting.h"
#include "text/wide_text.h"
#include "winnet/win_http_exchange.h"

namespace quorvane {

namespace {

constexpr int kLookUpTimeoutMs = 10000;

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

class SystemProxies {
 public:
  std::string For(const std::string& url) {
    const std::lock_guard lock(mutex_);
    if (!setting_) setting_ = ReadBrowserSetting();
    const Origin origin = OriginOf(url);
    const std::string key = origin.scheme + "://" + origin.hostAndPort;
    const auto known = byOrigin_.find(key);
    if (known != byOrigin_.end()) return known->second;
    return byOrigin_[key] = LookUp(url);
  }

 private:
  std::string LookUp(const std::string& url) {
    if (const std::optional<std::string> automatic = Automatic(url)) return *automatic;
    if (!setting_->proxy.empty()) return ListedProxyFor(setting_->proxy, setting_->bypass, url);
    return DefaultProxyFor(url);
  }

  // What automatic configuration gives, or nothing when it is off or finds no configuration.
  // A search that found none is not made again for the next origin: each may take seconds.
  std::optional<std::string> Automatic(const std::string& url) {
    if (automaticFailed_ || (!setting_->autoDetect && setting_->autoConfigUrl.empty())) {
      return std::nullopt;
    }
    if (!session_) {
      session_.Reset(::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                   WINHTTP_NO_PROXY_BYPASS, 0));
      if (!session_) return std::nullopt;
      // A script that does not come within these is treated as none.
      ::WinHttpSetTimeouts(session_.Get(), kLookUpTimeoutMs, kLookUpTimeoutMs, kLookUpTimeoutMs,
                           kLookUpTimeoutMs);
    }
    const std::wstring scriptUrl = WideFromUtf8(setting_->autoConfigUrl);
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (setting_->autoDetect) {
      options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
      options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    if (!scriptUrl.empty()) {
      options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
      options.lpszAutoConfigUrl = scriptUrl.c_str();
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info{};
    if (!::WinHttpGetProxyForUrl(session_.Get(), WideFromUtf8(url).c_str(), &options, &info)) {
      automaticFailed_ = true;
      return std::nullopt;
    }
    const std::string proxy = Taken(info.lpszProxy);
    static_cast<void>(Taken(info.lpszProxyBypass));
    // The configuration has chosen for this very URL, loopback included; of several proxies it
    // names, the first serves.
    return info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY
               ? ListedProxyFor(proxy, "<-loopback>", url)
               : std::string();
  }

  std::mutex mutex_;
  std::optional<BrowserSetting> setting_;
  WinHttpHandle session_;
  bool automaticFailed_ = false;
  std::map<std::string, std::string> byOrigin_;
};

}  // namespace

std::string SystemProxyFor(const std::string& url) {
  static SystemProxies proxies;
  return proxies.For(url);
}

}  // namespace quorvane
