#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "download/http_request.h"
#include "text/text.h"

namespace quorvane {

// A header name or value without the blanks and line ends around it.
[[nodiscard]] Text TrimWhitespace(std::string_view text);

// Where the body of a reply with `statusCode` goes: `sink` for a range (206) or for a whole file
// (200) the sink takes, null for any other, whose body stays in memory for the caller to read
// (an error page, say).
[[nodiscard]] inline ReplyBodySink* SinkFor(const std::shared_ptr<ReplyBodySink>& sink,
                                            int statusCode) {
  const bool sunk = statusCode == 206 || (statusCode == 200 && sink && sink->TakesWholeFile());
  return sunk ? sink.get() : nullptr;
}

// What a request object keeps of its request and its reply, whichever library carries them.
// The reply reads as none until the request is complete. Ready states: 0 idle (also after an
// abort), 1 opened or in progress, 4 complete.
struct RequestState {
  static constexpr int kIdle = 0;
  static constexpr int kOpened = 1;
  // How far past the range asked for a body may grow before it is dropped: room for an error
  // page, while memory stays bounded whatever the server sends.
  static constexpr std::int64_t kBodySlack = std::int64_t{64} * 1024;

  // A new request; the reply and the headers of the one before are forgotten.
  void Open(const Text& method, const Text& requestUrl);
  // Whether a header called `name` may still be set: the request is opened, not sent, and the
  // name is fit for a header.
  [[nodiscard]] bool TakesHeader(const Text& name) const;
  // `value` as it goes on the wire; a Range bounds the body to the length it asks for.
  void AddHeader(const Text& name, const Text& value);

  // Keeps the body's storage: allocated afresh for every range, a large body's pages would be
  // given back to the system and faulted in again each time.
  void ClearReply();
  // Completes the request without a reply.
  void Fail(RequestFailure why);
  // Completes the request as broken off, keeping what arrived of the reply, whose status line
  // said `statusCode`.
  void FailKeepingReply(int statusCode);
  void BackToIdle();

  [[nodiscard]] int Status() const;
  [[nodiscard]] Text StatusText() const;
  void TakeResponseBody(Bytes& into);
  [[nodiscard]] RequestFailure Failure() const;
  [[nodiscard]] std::int64_t BytesReceived() const {
    return static_cast<std::int64_t>(body.size()) + sunkBytes;
  }
  // How far a body kept in memory may grow: with a sink, only a reply that is no range (an
  // error page, say) is kept there.
  [[nodiscard]] std::int64_t MemoryBodyLimit() const { return sink ? kBodySlack : bodyLimit; }
  // What arrived of a broken reply; of a reply under way when `statusCode` says its status line
  // is in.
  [[nodiscard]] ReplySoFar PartialReply(int statusCode = 0) const;
  // Repeated fields read as one list, as HTTP defines.
  [[nodiscard]] Text GetResponseHeader(const Text& name) const;

  int readyState = kIdle;
  Text url;
  bool isGet = false;
  std::vector<std::pair<Text, Text>> requestHeaders;
  std::int64_t bodyLimit = 0;

  int status = 0;
  Text statusText;
  std::vector<std::pair<Text, Text>> responseHeaders;
  Bytes body;
  std::shared_ptr<ReplyBodySink> sink;
  std::int64_t sunkBytes = 0;  // the body bytes the sink took
  RequestFailure failure = RequestFailure::kNone;
  ReplySoFar broken;
};

}  // namespace quorvane
