#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// What had arrived of a reply when it broke off, or so far while it is under way.
struct ReplySoFar {
  int status = 0;  // 0: not even the status line came
  Text statusText;
  std::vector<std::pair<Text, Text>> headers;
  Bytes body;

  // Repeated fields read as one list, as HTTP defines; the empty text when there is none.
  [[nodiscard]] Text Header(const Text& name) const;
};

// Takes the body of a partial-content reply as it arrives, in place of memory, so that a large
// range costs no memory of its own. Called on whatever thread the adapter reads on.
class ReplyBodySink {
 public:
  virtual ~ReplyBodySink() = default;
  // The next `count` bytes of the body. False when they cannot be kept: the request then ends
  // as one whose body was too large does, its status and headers still readable.
  [[nodiscard]] virtual bool Take(const std::uint8_t* bytes, std::size_t count) = 0;
  // Whether it takes the body of a whole file (status 200) too, for a server without ranges.
  [[nodiscard]] virtual bool TakesWholeFile() const { return false; }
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
  // Once the request is complete, swaps its body into `body`; the request object keeps what
  // `body` held, emptied, as the storage of its next reply, so that a caller that hands back
  // spent storage makes no allocation per reply. Before that, `body` is only emptied.
  virtual void TakeResponseBody(Bytes& body) = 0;
  // The empty text when the reply carries no such header.
  [[nodiscard]] virtual Text GetResponseHeader(const Text& name) = 0;
  // Once the request is complete with status 0: why no reply came; kNone otherwise.
  [[nodiscard]] virtual RequestFailure Failure() = 0;
  // Body bytes of the current reply received so far, also while it is under way: a count that
  // stands still tells a stalled reply from a slow one.
  [[nodiscard]] virtual std::int64_t BytesReceived() = 0;
  // True while the reply is held back by our own rate limit rather than by the server, so that
  // the wait is not taken for a stall.
  [[nodiscard]] virtual bool HeldByRateLimit() = 0;
  // From the next Send on, the body of a reply with status 206 (and 200, where the sink takes a
  // whole file) goes to `sink` (nullptr: into memory again), so that neither TakeResponseBody
  // nor PartialReply holds it; BytesReceived still counts it. The body of any other reply stays
  // in memory.
  virtual void SetBodySink(std::shared_ptr<ReplyBodySink> sink) = 0;
  // What had arrived of a reply that broke off (Failure() kReplyBroken) or of one still under
  // way, so that the bytes of a cut reply are not lost; nothing (status 0) otherwise, and where
  // the adapter cannot look at a reply under way.
  [[nodiscard]] virtual ReplySoFar PartialReply() = 0;
};

}  // namespace quorvane
