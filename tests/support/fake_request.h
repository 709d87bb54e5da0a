#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "download/http_request.h"
#include "support/fake_clock.h"
#include "text/text.h"

namespace quorvane::test {

struct FakeReply {
  int status = 206;
  Text statusText;
  Text contentRange;
  Text contentEncoding;
  Text contentLength;
  Text contentType;
  Bytes body;
  // Measured on the fake clock from the send; a reply that never arrives is only timed out.
  std::int64_t arrivesAfterMs = 0;
  bool arrives = true;
  // Why no server answered; the status of such a reply is 0.
  RequestFailure failure = RequestFailure::kNone;
  Text retryAfter;
  // The body breaks off after this many bytes: the request completes as broken, and only
  // PartialReply shows the status, the headers and those bytes.
  std::optional<std::size_t> cutAfter;
  // This many bytes of the body arrive at once, then nothing more: the reply never completes.
  std::optional<std::size_t> stallAfter;
  // The body comes in at this many bytes a second from the send, and the reply is complete once
  // all of it (or all before `cutAfter`) came; 0: it arrives whole.
  std::int64_t bytesPerSecond = 0;
};

struct SentRequest {
  Text method;
  Text url;
  bool asynchronous = false;
  std::vector<std::pair<Text, Text>> headers;

  // The value of the header set last under `name`; empty when none was set.
  [[nodiscard]] Text Header(const Text& name) const;
};

// Answers each request with the next scripted reply; when the script has run out, the reply
// comes from `answer`, or never arrives. A wait moves the fake clock on, up to the arrival of the
// reply.
class FakeRequest : public HttpRequest {
 public:
  explicit FakeRequest(FakeClock& clock) : clock_(clock) {}

  void Open(const Text& method, const Text& url, bool asynchronous) override;
  void SetRequestHeader(const Text& name, const Text& value) override;
  void Send() override;
  int ReadyState() override;
  void WaitForResponse(int milliseconds) override;
  void Abort() override;
  int Status() override { return Whole() ? current_->status : 0; }
  Text StatusText() override { return Whole() ? current_->statusText : Text(); }
  void TakeResponseBody(Bytes& body) override;
  Text GetResponseHeader(const Text& name) override;
  RequestFailure Failure() override;
  std::int64_t BytesReceived() override;
  bool HeldByRateLimit() override { return heldByRateLimit; }
  ReplySoFar PartialReply() override;
  // A 206 reply's body goes to the sink as it becomes visible: whole on arrival, or the part a
  // cut or a stall brought.
  void SetBodySink(std::shared_ptr<ReplyBodySink> sink) override { sink_ = std::move(sink); }

  std::deque<FakeReply> replies;
  // When set, makes the reply to each request the script has none for.
  std::function<FakeReply(const SentRequest&)> answer;
  std::vector<SentRequest> sent;
  // Runs at the start of every wait, as a window event delivered during the wait would.
  std::function<void()> duringWait;
  int waitCount = 0;
  // What HeldByRateLimit says.
  bool heldByRateLimit = false;
  int abortCount = 0;

 private:
  [[nodiscard]] bool Arrived() const;
  // Arrived, and neither cut nor stalled.
  [[nodiscard]] bool Whole() const;
  // The part of the reply that arrived before it broke off or stalled.
  [[nodiscard]] ReplySoFar Part(std::size_t bytes) const;
  // The body bytes that have come in so far.
  [[nodiscard]] std::size_t Visible() const;
  // Where the body stops: its end, or where it breaks off.
  [[nodiscard]] std::size_t End() const;
  // Whether the current reply's body goes to the sink.
  [[nodiscard]] bool Sinking() const;
  // Gives the sink the bytes of the body visible now that it has not had yet.
  void Feed();

  FakeClock& clock_;
  std::optional<FakeReply> current_;  // empty when the script has run out
  std::int64_t sendTime_ = 0;
  bool aborted_ = false;
  std::shared_ptr<ReplyBodySink> sink_;
  std::shared_ptr<ReplyBodySink> replySink_;  // the sink when the current request was sent
  std::size_t fed_ = 0;
};

// The remote file of the tests: byte i is a fixed function of i, so any range of a file of any
// size can be made without holding the file.
[[nodiscard]] Bytes RemoteBytes(std::int64_t first, std::int64_t count);
// A 206 reply carrying bytes first..last of a remote file of `total` bytes.
[[nodiscard]] FakeReply RangeReply(std::int64_t first, std::int64_t last, std::int64_t total,
                                   std::int64_t arrivesAfterMs = 0);
// The reply to the request that proves a local file of the remote file's first `length` bytes
// before it is continued: its last bytes, up to 64 KiB.
[[nodiscard]] FakeReply ProofReply(std::int64_t length, std::int64_t total);

// What a server of the remote file of `total` bytes answers to the Range `request` asks for: the
// range, ending at the file's end, or a 416 past it.
[[nodiscard]] FakeReply ReplyToRange(const SentRequest& request, std::int64_t total);
// The first byte `request` asks for.
[[nodiscard]] std::int64_t FirstAskedFor(const SentRequest& request);

}  // namespace quorvane::test
