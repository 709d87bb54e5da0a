// The fuzzer's bytes are the server: for each request of 1 to 4 connections, the reply (right,
// short, cut, stalled, late, never, refused, another status, a wrong range or total, a body of
// the wrong length, a Retry-After). Whatever it does, the local file stays a prefix of the
// remote file, and the transfer is complete only with the whole file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "download/target_file.h"
#include "download/transfer_engine.h"
#include "support/child_process.h"
#include "support/fake_clock.h"
#include "support/fake_request.h"
#include "support/whole_file.h"

namespace quorvane::test {
namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  [[nodiscard]] bool empty() const { return at_ == size_; }
  std::uint32_t Next() { return empty() ? 0 : data_[at_++]; }
  std::uint32_t Next16() { return Next() << 8 | Next(); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

Text Number(std::int64_t value) {
  return NumberToText(value);
}

FakeReply Mangled(Input& input, const SentRequest& sent, std::int64_t total) {
  FakeReply reply = ReplyToRange(sent, total);
  if (input.empty()) return reply;
  const std::uint32_t op = input.Next();
  const std::uint32_t n = input.Next16();
  const std::int64_t first = FirstAskedFor(sent);
  switch (op % 14) {
    case 0:
      break;
    case 1:  // short: fewer bytes than asked
      if (reply.status == 206 && n % 97 < reply.body.size()) {
        reply = RangeReply(first, first + n % 97, total);
      }
      break;
    case 2:
      reply.cutAfter = n % 300;
      break;
    case 3:
      reply.stallAfter = n % 300;
      break;
    case 4:
      reply.status = 503;
      reply.statusText = "Service Unavailable";
      reply.retryAfter = Number(n % 400);
      break;
    case 5: {
      const int statuses[] = {200, 404, 408, 416, 429, 500, 502, 504, 206};
      reply.status = statuses[n % 9];
      break;
    }
    case 6:
      reply.contentRange = Concat(Text("bytes "), Number(first + 1 + n % 3), "-",
                                  Number(first + reply.body.size()), "/", Number(total));
      break;
    case 7:  // a longer total: a shorter one the bytes fill whole is a lie no client can see
      reply.contentRange = Concat(Text("bytes "), Number(first), "-",
                                  Number(first + static_cast<std::int64_t>(reply.body.size()) - 1),
                                  "/", Number(total + 1 + n % 5));
      break;
    case 8: {
      const RequestFailure failures[] = {
          RequestFailure::kCannotConnect, RequestFailure::kReplyBroken,
          RequestFailure::kConnectTimedOut, RequestFailure::kHostNotFound};
      reply.status = 0;
      reply.failure = failures[n % 4];
      break;
    }
    case 9:
      reply.arrives = false;
      break;
    case 10:
      reply.arrivesAfterMs = n;
      break;
    case 11:  // one byte too many, or one too few
      if (n % 2 == 0) {
        reply.body.push_back(0);
      } else if (!reply.body.empty()) {
        reply.body.pop_back();
      }
      break;
    case 12:
      reply.contentRange.clear();
      break;
    case 13:  // a 416 that names a longer file (one naming the local length cannot be told
              // from the truth)
      reply.status = 416;
      reply.contentRange = Concat(Text("bytes */"), Number(total + 1 + n % 5));
      break;
  }
  return reply;
}

}  // namespace
}  // namespace quorvane::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane;
  using namespace quorvane::test;
  static const std::string folder = MakeTempFolder("fuzz-transfer-engine");
  const std::string target = folder + "/file.bin";
  Input input(data, size);
  const int connections = 1 + static_cast<int>(input.Next() % 4);
  const std::int64_t total = input.Next16() % 3000;
  const std::int64_t present = total == 0 ? 0 : input.Next16() % (total + 1);
  const std::int64_t rangeBytes = 16 + input.Next() % 400;
  const std::uint32_t retrySetting = input.Next();

  std::filesystem::remove(target);
  if (present > 0) WriteWholeFile(target, RemoteBytes(0, present));
  const auto clock = std::make_shared<FakeClock>();
  std::vector<std::shared_ptr<FakeRequest>> requests;
  Transfer transfer;
  transfer.makeRequest = [&]() -> std::shared_ptr<HttpRequest> {
    auto request = std::make_shared<FakeRequest>(*clock);
    request->answer = [&input, total](const SentRequest& sent) {
      return Mangled(input, sent, total);
    };
    requests.push_back(request);
    return request;
  };
  transfer.clock = clock;
  transfer.url = "http://127.0.0.1/file.bin";
  transfer.connections = connections;
  transfer.rangeBytes = rangeBytes;
  transfer.firstRangeBytes = 1 + (rangeBytes - 1) / 2;
  transfer.retry.retries = static_cast<int>(retrySetting % 4);
  transfer.retry.stallMs = retrySetting & 4 ? 700 : 0;

  AppendFile file;
  if (OpenTargetFile(file, LocalPath{target}, TargetLinks::kRefuse).code != OutcomeCode::kNone) {
    __builtin_trap();
  }
  const TransferResult result = RunTransfer(transfer, file);
  CloseTargetFile(file, result.outcome);

  const Bytes kept = std::filesystem::exists(target) ? ReadWholeFileBytes(target) : Bytes();
  if (kept != RemoteBytes(0, static_cast<std::int64_t>(kept.size()))) __builtin_trap();
  if (result.outcome.code == OutcomeCode::kComplete &&
      static_cast<std::int64_t>(kept.size()) != total) {
    __builtin_trap();
  }
  return 0;
}
