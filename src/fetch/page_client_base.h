#pragma once

#include <string>

#include "fetch/http_client.h"
#include "fetch/redirect_hop.h"
#include "text/text.h"

namespace quorvane {

// What a page client keeps from step to step, whichever library carries its requests.
struct PageClientState {
  Text agent;  // one line, fit for the wire
  bool sessionOpen = false;

  bool connected = false;
  Text host;
  int port = 0;

  bool requestOpen = false;
  std::string url;
  std::string verb;
  RequestFlags flags;

  // The final reply's status line and header lines, each ended by CR LF.
  std::string replyHeaders;
  std::string failure;  // empty: the latest request got a complete reply
  bool networkFailure = false;
  bool abandoned = false;

  // Why a request that broke the time limit or the size limit of its reply got none.
  [[nodiscard]] std::string TimeLimitFailure() const;
  [[nodiscard]] std::string SizeLimitFailure() const;
};

inline constexpr const char* kAbandonedFailure = "the request was abandoned";

// The steps of a page client that do not depend on the library: connecting, opening a request,
// handing over the reply's header block and telling why a request failed. A client over a
// library opens its session in Open, runs the request in Send and keeps the body.
class PageClientBase : public HttpClient {
 public:
  [[nodiscard]] bool Connect(const Text& host, int port) override;
  [[nodiscard]] bool OpenRequest(const Text& verb, const Text& path,
                                 const RequestFlags& flags) override;
  void QueryRawHeaders(Text& block, int bufferSize) override;
  // A client over a library lets go of the body as well.
  void CloseRequest() override;
  void CloseConnection() override;

  // Why the latest request got no complete reply, in a line of English; empty when it got one.
  [[nodiscard]] std::string FailureReason() const;
  // Whether that failure came from the network (no name, no connection, no secure connection, a
  // time-out, a broken reply) rather than from the address or a limit set on the reply.
  [[nodiscard]] bool FailedInTheNetwork() const;
  // Ends the request under way at once as a failed one, without reply: for `whileWaiting`,
  // when its reply is no longer wanted (the window that asked for it is gone, say).
  void Abandon();

 protected:
  explicit PageClientBase(OriginReader originOf) : originOf_(originOf) {}

  // Once the library is ready for requests: the failure before is forgotten, and the agent is
  // the first line of `agent` (a whole header text may be given), made safe.
  void OpenSession(const Text& agent);
  void CloseSession();
  // A step that cannot be taken, for `reason`, which is not the network's; always false.
  [[nodiscard]] bool Refuse(const char* reason);
  [[nodiscard]] PageClientState& Page() { return page_; }

 private:
  OriginReader originOf_;
  PageClientState page_;
};

}  // namespace quorvane
