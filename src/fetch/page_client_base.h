#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "fetch/http_client.h"
#include "fetch/proxy_setting.h"
#include "fetch/redirect_hop.h"
#include "text/text.h"

namespace quorvane {

// What one exchange of a request got, its redirect not followed.
struct HopReply {
  int status = 0;
  std::string location{};  // the reply's Location, as it came
  // Body, header block and, when no complete reply came, the cause and the library's reason.
  PageReply page{};
};

// What a page client does whichever library carries its requests: the request's URL and header
// lines, the redirects it follows and the limits on its reply, the routine that keeps a window
// painted while it waits, and why a request got no reply. A client over a library carries one
// exchange at a time (Carry), asking KeepWaiting whether to go on while it waits.
class PageClientBase : public HttpClient {
 public:
  [[nodiscard]] PageReply Exchange(const ClientRequest& request) final;

  // Ends the request under way at once as a failed one, without reply: for `whileWaiting`,
  // when its reply is no longer wanted (the window that asked for it is gone, say).
  void Abandon() { abandoned_ = true; }

 protected:
  // `whileWaiting` (when set) is called about every kWhileWaitingPeriod of waiting, so that a
  // window stays painted; `proxy` serves every request.
  PageClientBase(OriginReader originOf, std::function<void()> whileWaiting, ProxySetting proxy);

  // One exchange of `hop` to its end, or until KeepWaiting says no. A body beyond
  // `maxBodyBytes` (0: no bound) ends it with kReplyTooLarge.
  [[nodiscard]] virtual HopReply Carry(const RequestHop& hop, const ClientRequest& request,
                                       const Bytes& body) = 0;
  // Called while an exchange waits, about every kWhileWaitingPeriod: runs `whileWaiting` when
  // its time has come; false once the request has run out of time or was abandoned.
  [[nodiscard]] bool KeepWaiting();
  [[nodiscard]] const ProxySetting& Proxy() const { return proxy_; }

 private:
  OriginReader originOf_;
  std::function<void()> whileWaiting_;
  ProxySetting proxy_;
  std::chrono::steady_clock::time_point lastCall_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool abandoned_ = false;
  bool outOfTime_ = false;
};

}  // namespace quorvane
