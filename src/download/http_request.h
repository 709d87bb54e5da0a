#pragma once

#include <string>

#include "text/text.h"

namespace quorvane {

// Why a request ended without any reply from a server, so that the user is told the cause.
enum class RequestFailure {
  kNone,                // a reply arrived, or the request has not ended
  kUnsupportedAddress,  // not an http or https URL
  kHostNotFound,        // the host name cannot be resolved
  kCannotConnect,       // refused or unreachable
  kConnectTimedOut,     // no connection (TLS included) within the connect time-out
  kTlsFailed,           // the secure connection could not be made or verified
  kReplyBroken,         // connected, but the reply broke off or was not HTTP
  kInsecureRedirect,    // a redirect from https to http, which is not followed
};

// One HTTP request object, reused for every range of every transfer. An adapter keeps its
// library's errors to itself (whatever cannot be done is skipped, whatever cannot be read is 0
// or empty), so the transfer loop judges a request by its status and Failure() alone.
class HttpRequest {
 public:
  static constexpr int kReadyStateComplete = 4;

  virtual ~HttpRequest() = default;

  // Prepares a new request; headers set for an earlier request are forgotten.
  virtual void Open(const Text& method, const Text& url, bool asynchronous) = 0;
  virtual void SetRequestHeader(const Text& name, const Text& value) = 0;
  virtual void Send() = 0;
  // 4 once the whole reply (status, headers and body) has arrived.
  [[nodiscard]] virtual int ReadyState() = 0;
  // Blocks at most `milliseconds`, returning as soon as the reply is complete.
  virtual void WaitForResponse(int milliseconds) = 0;
  // Stops the request at once; the connection may be dropped.
  virtual void Abort() = 0;
  [[nodiscard]] virtual int Status() = 0;
  [[nodiscard]] virtual Text StatusText() = 0;
  [[nodiscard]] virtual Bytes ResponseBody() = 0;
  // The empty text when the reply carries no such header.
  [[nodiscard]] virtual Text GetResponseHeader(const Text& name) = 0;
  // Once the request is complete with status 0: why no reply came; kNone otherwise.
  [[nodiscard]] virtual RequestFailure Failure() = 0;
};

}  // namespace quorvane
