/*
 * Plays the HTTP exchange of a download without a network, working out from the fake clock how
 * much of a reply has come in. Send fixes the reply, the send time and the sink for one exchange;
 * WaitForResponse then moves the clock, and the queries derive their answers from the time passed,
 * the reply's cut or stall, and whether Abort was called. Several queries first hand newly visible
 * bytes to the sink, so it can be fed outside a wait too. The free functions at the end make range
 * replies from a computed remote file.
 */
#include "support/fake_request.h"

#include <algorithm>

#include "download/prefix_proof.h"
#include "download/request_state.h"

#include <algorithm>
#include <string>

#include "download/content_range.h"

namespace quorvane::test {

Text SentRequest::Header(const Text& name) const {
  Text value;
  for (const auto& [headerName, headerValue] : headers) {
    if (headerName == name) {
      value = headerValue;
    }
  }
  return value;
}

void FakeRequest::Open(const Text& method, const Text& url, bool asynchronous) {
  sent.push_back({method, url, asynchronous, {}});
}

void FakeRequest::SetRequestHeader(const Text& name, const Text& value) {
  if (!sent.empty()) {
    sent.back().headers.emplace_back(name, value);
  }
}

void FakeRequest::Send() {
  // Cleared first, so that a send with neither a scripted reply nor `answer` cannot show the reply
  // of the request before it.
  current_.reset();
  if (!replies.empty()) {
    current_ = replies.front();
    replies.pop_front();
  } else if (answer && !sent.empty()) {
    current_ = answer(sent.back());
  }
  sendTime_ = clock_.now;
  aborted_ = false;
  // A sink set after this point serves the next request only.
  replySink_ = sink_;
  fed_ = 0;
}

int FakeRequest::ReadyState() {
  Feed();
  return Arrived() ? kReadyStateComplete : 1;
}

void FakeRequest::WaitForResponse(int milliseconds) {
  ++waitCount;
  if (duringWait) {
    duringWait();
  }
  // Tested after the callback, which may have aborted the request or moved the clock.
  if (Arrived()) {
    return;
  }
  std::int64_t step = milliseconds;
  if (current_ && current_->arrives && !current_->stallAfter && !aborted_) {
    std::int64_t arrival = sendTime_ + current_->arrivesAfterMs;
    if (current_->bytesPerSecond > 0) {
      // Rounded up because Visible() rounds down: 1000 bytes at 300 a second take (1000000 + 299)
      // / 300 = 3334 ms. At 3333 ms only 999 bytes would show and the reply would still be
      // incomplete.
      const auto bytes = static_cast<std::int64_t>(current_->body.size());
      arrival =
          sendTime_ + (bytes * 1000 + current_->bytesPerSecond - 1) / current_->bytesPerSecond;
    }
    step = std::min(step, arrival - clock_.now);
  }
  clock_.now += step;
  Feed();
}

void FakeRequest::Abort() {
  ++abortCount;
  aborted_ = true;
}

void FakeRequest::TakeResponseBody(Bytes& body) {
  Feed();
  // Copied, so a later call gives the same body again. Bytes that went to the sink are not given
  // out here.
  body = Whole() && !Sinking() ? current_->body : Bytes();
}

Text FakeRequest::GetResponseHeader(const Text& name) {
  if (!Whole()) {
    return {};
  }
  // Zero bytes asks for the headers alone, without copying the body.
  return Part(0).Header(name);
}

RequestFailure FakeRequest::Failure() {
  if (!Arrived()) {
    return RequestFailure::kNone;
  }
  return current_->cutAfter ? RequestFailure::kReplyBroken : current_->failure;
}

std::int64_t FakeRequest::BytesReceived() {
  Feed();
  if (!current_ || aborted_) {
    return 0;
  }
  // Must come before the Arrived() test, which stays false for a stalled reply.
  if (current_->stallAfter) {
    return static_cast<std::int64_t>(*current_->stallAfter);
  }
  if (current_->bytesPerSecond > 0) {
    return static_cast<std::int64_t>(Visible());
  }
  if (!Arrived()) {
    return 0;
  }
  return static_cast<std::int64_t>(current_->cutAfter.value_or(current_->body.size()));
}

ReplySoFar FakeRequest::PartialReply() {
  Feed();
  if (!current_ || aborted_ || current_->status == 0) {
    return {};
  }
  if (current_->stallAfter) {
    return Part(*current_->stallAfter);
  }
  if (Arrived() && current_->cutAfter) {
    return Part(*current_->cutAfter);
  }
  if (current_->bytesPerSecond > 0 && !Arrived()) {
    return Part(Visible());
  }
  // A whole reply gives nothing here; it is read through Status, GetResponseHeader and
  // TakeResponseBody.
  return {};
}

bool FakeRequest::Arrived() const {
  if (!current_ || !current_->arrives || current_->stallAfter || aborted_) {
    return false;
  }
  // A paced reply is judged by its bytes alone; arrivesAfterMs plays no part.
  if (current_->bytesPerSecond > 0) {
    return Visible() == End();
  }
  return clock_.now >= sendTime_ + current_->arrivesAfterMs;
}

std::size_t FakeRequest::Visible() const {
  const std::int64_t bytes = (clock_.now - sendTime_) * current_->bytesPerSecond / 1000;
  return std::min(static_cast<std::size_t>(bytes), End());
}

std::size_t FakeRequest::End() const {
  return std::min(current_->cutAfter.value_or(current_->body.size()), current_->body.size());
}

bool FakeRequest::Whole() const {
  return Arrived() && !current_->cutAfter;
}

ReplySoFar FakeRequest::Part(std::size_t bytes) const {
  ReplySoFar part{current_->status, current_->statusText, {}, {}};
  for (const auto& [name, value] : {std::pair{"Content-Range", current_->contentRange},
                                    std::pair{"Content-Encoding", current_->contentEncoding},
                                    std::pair{"Content-Length", current_->contentLength},
                                    std::pair{"Content-Type", current_->contentType},
                                    std::pair{"Retry-After", current_->retryAfter}}) {
    if (!value.empty()) {
      part.headers.emplace_back(name, value);
    }
  }
  // The sink already has the bytes, so the part then carries only the status and headers.
  const std::size_t kept = Sinking() ? 0 : std::min(bytes, current_->body.size());
  part.body.assign(current_->body.begin(),
                   current_->body.begin() + static_cast<std::ptrdiff_t>(kept));
  return part;
}

bool FakeRequest::Sinking() const {
  return current_ && SinkFor(replySink_, current_->status) != nullptr;
}

void FakeRequest::Feed() {
  if (!Sinking() || aborted_) {
    return;
  }
  std::size_t visible = 0;
  if (current_->stallAfter) {
    visible = *current_->stallAfter;
  } else if (current_->bytesPerSecond > 0) {
    visible = Visible();
  } else if (Arrived()) {
    visible = current_->cutAfter.value_or(current_->body.size());
  }
  // A cut or stall may be set beyond the body's end; without this limit the sink would be given
  // memory past it.
  visible = std::min(visible, current_->body.size());
  // In reads of a few bytes, as a library hands a body over.
  constexpr std::size_t kReadBytes = 50;
  // fed_ lasts between calls, so calling again at the same time hands over nothing twice. 120 new
  // bytes go as 50, 50 and 20.
  while (fed_ < visible) {
    const std::size_t piece = std::min(kReadBytes, visible - fed_);
    if (!replySink_->Take(current_->body.data() + fed_, piece)) {
      // As an adapter does, the body is dropped; the status still tells what the server said.
      replySink_.reset();
      // With no body left, End() is 0, so a paced reply that does not stall counts as arrived from
      // now on.
      current_->body.clear();
      return;
    }
    fed_ += piece;
  }
}

Bytes RemoteBytes(std::int64_t first, std::int64_t count) {
  Bytes bytes(static_cast<std::size_t>(count));
  // Starting at 250, three bytes are 250, 0 and 1, just as they would be inside a longer range.
  for (std::int64_t i = 0; i < count; ++i) {
    // A prime period, so that no chunk boundary lines up with the pattern.
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((first + i) % 251);
  }
  return bytes;
}

FakeReply RangeReply(std::int64_t first, std::int64_t last, std::int64_t total,
                     std::int64_t arrivesAfterMs) {
  FakeReply reply;
  reply.statusText = "Partial Content";
  reply.contentRange = Concat(Text("bytes "), NumberToText(first), "-", NumberToText(last), "/",
                              NumberToText(total));
  // Both ends are included: 0 to 99 makes 100 bytes.
  reply.body = RemoteBytes(first, last - first + 1);
  reply.arrivesAfterMs = arrivesAfterMs;
  return reply;
}

FakeReply ProofReply(std::int64_t length, std::int64_t total) {
  return RangeReply(std::max<std::int64_t>(0, length - kPrefixProofBytes), length - 1, total);
}

namespace {

ByteRange AskedFor(const SentRequest& request) {
  const Text range = request.Header("Range");
  // In "bytes=100-199" the dash is at 9, so the three characters from 6 give 100 and the rest 199.
  // Both ends are needed: std::stoll throws on an open end.
  const std::size_t dash = range.find('-');
  return {std::stoll(range.substr(6, dash - 6)), std::stoll(range.substr(dash + 1))};
}

}  // namespace

std::int64_t FirstAskedFor(const SentRequest& request) {
  return AskedFor(request).first;
}

FakeReply ReplyToRange(const SentRequest& request, std::int64_t total) {
  const ByteRange asked = AskedFor(request);
  if (asked.first >= total) {
    FakeReply beyond;
    beyond.status = 416;
    beyond.statusText = "Range Not Satisfiable";
    beyond.contentRange = Concat(Text("bytes */"), NumberToText(total));
    return beyond;
  }
  // With a total of 1000, a request for 900-1199 gets 900-999.
  return RangeReply(asked.first, std::min(asked.last, total - 1), total);
}

}  // namespace quorvane::test
