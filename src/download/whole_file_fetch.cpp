/*
 * Sends one request for the whole file and lets a sink append the body while the calling thread
 * loops, looking for the reply's end, a stall, a stop and new progress to tell. During the loop
 * that thread reads only the sink's atomic count. A reply that has arrived goes to Judge for its
 * outcome; the other ways out of the loop abort the request first. In every case the sink is
 * detached before the result is returned.
 */
#include "download/whole_file_fetch.h"

#include <atomic>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "download/range_reply.h"
#include "download/reply_wait.h"
#include "download/retry_policy.h"

namespace quorvane {

namespace {

constexpr int kOk = 200;

// Appends the body to the file as it arrives, on whatever thread the request reads on.
class FileSink : public ReplyBodySink {
 public:
  explicit FileSink(AppendFile& file) : file_(file) {}

  bool Take(const std::uint8_t* bytes, std::size_t count) override {
    buffer_.assign(bytes, bytes + count);
    if (!file_.Append(buffer_)) {
      failed_ = true;
      return false;
    }
    // Counted only after the append succeeded, so a piece that could not be written is never part
    // of the length that Judge compares.
    taken_ += static_cast<std::int64_t>(count);
    return true;
  }
  [[nodiscard]] bool TakesWholeFile() const override { return true; }

  [[nodiscard]] std::int64_t taken() const { return taken_; }
  [[nodiscard]] bool failed() const { return failed_; }

 private:
  AppendFile& file_;
  Bytes buffer_;
  std::atomic<std::int64_t> taken_ = 0;
  std::atomic<bool> failed_ = false;
};

std::optional<std::int64_t> ContentLength(const Text& header) {
  const Text digits = TrimSpaces(header);
  std::int64_t length = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
  // The whole text must be one number: "12, 12" stops at the comma and gives nothing, as does a
  // value too large for 64 bits.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return length;
}

// The checks of the whole reply, once every byte of its body is in the file.
Outcome Judge(HttpRequest& request, const FileSink& sink, const AppendFile& file) {
  // The sink's own failure comes first, so that a failed write is reported with the file's reason
  // and not as a failure of the request.
  if (sink.failed()) {
    Outcome failed = MakeOutcome(OutcomeCode::kWriteFailed);
    failed.systemReason = file.failureReason();
    return failed;
  }
  if (const RequestFailure failure = request.Failure(); failure != RequestFailure::kNone) {
    return MakeOutcome(OutcomeOf(failure));
  }
  if (request.Status() >= 300) return {OutcomeCode::kHttpError, request.StatusText()};
  // Another status below 300 is no whole file either: a 206, for one, carries only a part.
  if (request.Status() != kOk) return MakeOutcome(OutcomeCode::kInvalidRange);
  // Under a content encoding, Content-Length counts the encoded bytes and says nothing about the
  // length of the file itself.
  if (!IsIdentityEncoding(request.GetResponseHeader("Content-Encoding"))) {
    return MakeOutcome(OutcomeCode::kEncoded);
  }
  const std::optional<std::int64_t> length =
      ContentLength(request.GetResponseHeader("Content-Length"));
  if (!length) return MakeOutcome(OutcomeCode::kLengthUnknown);
  if (*length != sink.taken()) return MakeOutcome(OutcomeCode::kBodyLengthMismatch);
  return MakeOutcome(OutcomeCode::kComplete);
}

}  // namespace

TransferResult FetchWholeFile(const Transfer& t, HttpRequest& request, AppendFile& file) {
  const auto sink = std::make_shared<FileSink>(file);
  request.SetBodySink(sink);
  SendWholeFileRequest(request, t.url, t.referrer);
  // The file's size is not known before the reply, so only a reply that stops bringing bytes is
  // given up, even where retries (and with them the stall limit) are off.
  ReplyWait wait;
  // Half the largest value is no limit in practice, yet leaves room for adding to it without
  // overflow.
  wait.Sent(t.clock->NowMs(), std::numeric_limits<std::int64_t>::max() / 2,
            t.retry.stallMs > 0 ? t.retry.stallMs : kDefaultStallMs);
  std::int64_t told = 0;
  TransferResult result;
  for (;;) {
    const ReplyWait::State state = wait.Check(request, t.clock->NowMs());
    if (state == ReplyWait::State::kArrived) {
      result.outcome = Judge(request, *sink, file);
      break;
    }
    if (state != ReplyWait::State::kWaiting) {
      request.Abort();
      result.outcome = MakeOutcome(OutcomeCode::kTimedOut);
      break;
    }
    // A reply without ranges has no piece to finish and continue from later, so winding down ends
    // it just as a stop does.
    if ((t.stopAsked && t.stopAsked()) || (t.windDownAsked && t.windDownAsked())) {
      request.Abort();
      result.outcome = MakeOutcome(OutcomeCode::kAborted);
      break;
    }
    if (const std::int64_t taken = sink->taken(); taken != told && t.progress) {
      told = taken;
      if (!t.progress({taken, 0, t.clock->NowMs() - wait.sendTime()})) {
        request.Abort();
        result.outcome = MakeOutcome(OutcomeCode::kStopped);
        break;
      }
    }
    request.WaitForResponse(t.waitStepMs);
  }
  // The sink refers to the caller's file, and the request outlives this call, so it must not keep
  // the sink.
  request.SetBodySink(nullptr);
  // Tells the bytes that came after the loop's last report, now with the total known; the answer
  // is ignored because nothing is left to stop.
  if (result.outcome.code == OutcomeCode::kComplete && t.progress) {
    static_cast<void>(
        t.progress({sink->taken(), sink->taken(), t.clock->NowMs() - wait.sendTime()}));
  }
  return result;
}

}  // namespace quorvane
