// The transfer engine on fake requests and a fake clock, every connection taking its turn on
// the test's thread, so that each run is exactly repeatable.

#include "download/transfer_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "download/content_range.h"
#include "download/target_file.h"
#include "support/child_process.h"
#include "support/fake_clock.h"
#include "support/fake_request.h"
#include "support/whole_file.h"

namespace quorvane::test {
namespace {

constexpr std::int64_t kTotal = 1000;
constexpr std::int64_t kRange = 100;

FakeReply Status(int status, const char* reason, const char* retryAfter = "") {
  FakeReply reply;
  reply.status = status;
  reply.statusText = reason;
  reply.retryAfter = retryAfter;
  return reply;
}

FakeReply Failure(RequestFailure failure) {
  FakeReply reply;
  reply.status = 0;
  reply.failure = failure;
  return reply;
}

// A store in memory, for the engine's ranges outside memory; it may refuse a write.
class MemoryStore : public RangeStore {
 public:
  bool WriteAt(std::int64_t offset, const std::uint8_t* from, std::size_t count) override {
    if (failAt >= offset && failAt < offset + static_cast<std::int64_t>(count)) return false;
    const auto end = static_cast<std::size_t>(offset) + count;
    if (bytes.size() < end) bytes.resize(end);
    std::copy(from, from + count, bytes.begin() + offset);
    return true;
  }
  bool ReadAt(std::int64_t offset, std::uint8_t* to, std::size_t count) override {
    if (bytes.size() < static_cast<std::size_t>(offset) + count) return false;
    std::copy_n(bytes.begin() + offset, count, to);
    return true;
  }
  void Release(std::int64_t offset, std::size_t count) override {
    std::fill_n(bytes.begin() + offset, count, std::uint8_t{0});
  }
  std::string failureReason() const override { return "No space left on device"; }

  Bytes bytes;
  std::int64_t failAt = -1;  // a write over this place fails
};

class EngineTest : public ::testing::Test {
 protected:
  ~EngineTest() override { std::filesystem::remove_all(folder); }

  // Runs a transfer of the remote file over `connections` fake requests. Each request answers
  // from its script first, then as `answer` says (by default, rightly).
  TransferResult Run(int connections, RetrySettings retry = {}) {
    for (int i = 0; i < connections; ++i) {
      requests.push_back(std::make_shared<FakeRequest>(*clock));
      if (i < static_cast<int>(scripts.size())) requests.back()->replies = scripts[i];
      requests.back()->answer = [this, i](const SentRequest& sent) { return answer(i, sent); };
    }
    Transfer transfer;
    std::size_t made = 0;
    transfer.makeRequest = [&]() -> std::shared_ptr<HttpRequest> {
      return made < requests.size() ? requests[made++] : nullptr;
    };
    transfer.clock = clock;
    transfer.url = "http://127.0.0.1/file.bin";
    transfer.connections = connections;
    transfer.rangeBytes = rangeBytes;
    transfer.firstRangeBytes =
        connections == 1 ? rangeBytes : (firstRangeBytes > 0 ? firstRangeBytes : rangeBytes / 2);
    transfer.retry = retry;
    transfer.waitStepMs = waitStepMs;
    transfer.store = store;
    transfer.progress = [this](const TransferProgress& progress) {
      EXPECT_GT(progress.bytesDone, done);
      done = progress.bytesDone;
      return true;
    };
    transfer.stopAsked = [this] { return stop; };
    transfer.retrying = [this](const RetryNotice& notice) { notices.push_back(notice); };
    transfer.whilePausing = [this](std::int64_t msLeft) {
      if (insidePause) insidePause(msLeft);
    };
    transfer.connectionRefused = [this] { ++refusals; };
    transfer.renewAddress = renewAddress;
    AppendFile file;
    EXPECT_EQ(OpenTargetFile(file, LocalPath{target}, TargetLinks::kRefuse).code,
              OutcomeCode::kNone);
    const TransferResult result = RunTransfer(transfer, file);
    CloseTargetFile(file, result.outcome);
    return result;
  }

  // The Range headers connection `i` sent, in order.
  std::vector<std::string> Asked(std::size_t i) const {
    std::vector<std::string> ranges;
    for (const SentRequest& sent : requests[i]->sent) ranges.push_back(sent.Header("Range"));
    return ranges;
  }

  [[nodiscard]] Bytes File() const { return ReadWholeFileBytes(target); }

  std::string folder = MakeTempFolder("engine-test");
  std::string target = folder + "/file.bin";
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::vector<std::deque<FakeReply>> scripts;
  std::function<FakeReply(int, const SentRequest&)> answer = [](int, const SentRequest& sent) {
    return ReplyToRange(sent, kTotal);
  };
  std::vector<std::shared_ptr<FakeRequest>> requests;
  std::shared_ptr<MemoryStore> store;
  std::int64_t rangeBytes = kRange;
  std::int64_t firstRangeBytes = 0;  // with several connections; 0: half a range
  int waitStepMs = 1000;
  std::vector<RetryNotice> notices;
  std::function<void(std::int64_t)> insidePause;
  std::int64_t done = 0;
  int refusals = 0;
  bool stop = false;
  std::function<AddressRenewal()> renewAddress;
};

// Later ranges come back first: each waits in memory for the ones in front of it.
TEST_F(EngineTest, RepliesOutOfOrderMakeTheFile) {
  answer = [](int, const SentRequest& sent) {
    FakeReply reply = ReplyToRange(sent, kTotal);
    reply.arrivesAfterMs = 1000 - FirstAskedFor(sent);
    return reply;
  };

  const TransferResult result = Run(4);

  EXPECT_EQ(result.outcome.code, OutcomeCode::kComplete);
  EXPECT_EQ(File(), RemoteBytes(0, kTotal));
  // Every connection worked, and the first range went alone.
  for (const auto& request : requests) EXPECT_FALSE(request->sent.empty());
  EXPECT_EQ(Asked(0)[0], "bytes=0-49");
  EXPECT_EQ(Asked(1)[0], "bytes=50-149");
}

// Without retries, a connection the server refuses hands its range to the others; the refusal
// of the last connection ends the transfer with the ranges before it kept.
TEST_F(EngineTest, ARefusedConnectionHandsItsRangeBackUntilTheLast) {
  answer = [](int connection, const SentRequest& sent) {
    return connection == 1 ? Status(503, "Service Unavailable") : ReplyToRange(sent, kTotal);
  };
  EXPECT_EQ(Run(3).outcome.code, OutcomeCode::kComplete);
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(File(), RemoteBytes(0, kTotal));

  std::filesystem::remove(target);
  requests.clear();
  refusals = 0;
  done = 0;
  scripts = {{RangeReply(0, 49, kTotal)}};
  answer = [](int, const SentRequest&) { return Status(503, "Service Unavailable"); };

  const TransferResult last = Run(3);

  EXPECT_EQ(last.outcome.code, OutcomeCode::kHttpError);
  EXPECT_EQ(last.outcome.text, "Service Unavailable");
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(File(), RemoteBytes(0, 50));
}

// A short 206 is kept, and the rest of the range is asked for on.
TEST_F(EngineTest, AShortReplyIsContinuedFromWhereItEnded) {
  scripts = {{RangeReply(0, 59, kTotal)}};

  EXPECT_EQ(Run(1).outcome.code, OutcomeCode::kComplete);

  EXPECT_EQ(File(), RemoteBytes(0, kTotal));
  EXPECT_EQ(Asked(0)[0], "bytes=0-99");
  EXPECT_EQ(Asked(0)[1], "bytes=60-159");
}

TEST_F(EngineTest, AStopEndsAtOnceKeepingThePrefix) {
  answer = [this](int, const SentRequest& sent) {
    // The fifth range never comes; the stop comes while it is awaited.
    if (FirstAskedFor(sent) == 350) {
      FakeReply never;
      never.arrives = false;
      stop = true;
      return never;
    }
    return ReplyToRange(sent, kTotal);
  };

  EXPECT_EQ(Run(3).outcome.code, OutcomeCode::kAborted);

  const Bytes kept = File();
  EXPECT_GE(kept.size(), 350u);
  EXPECT_EQ(kept, RemoteBytes(0, static_cast<std::int64_t>(kept.size())));
}

struct FailureCase {
  std::string name;
  FakeReply reply;
  bool retried;
  OutcomeCode code;  // how it ends
};

FakeReply CutAfter(std::size_t bytes) {
  FakeReply reply = RangeReply(0, 99, kTotal);
  reply.cutAfter = bytes;
  return reply;
}

FakeReply StalledAfter(std::size_t bytes) {
  FakeReply reply = RangeReply(0, 99, kTotal);
  reply.stallAfter = bytes;
  return reply;
}

FakeReply Never() {
  FakeReply reply;
  reply.arrives = false;
  return reply;
}

FakeReply WithContentRange(const char* contentRange) {
  FakeReply reply = RangeReply(0, 99, kTotal);
  reply.contentRange = contentRange;
  return reply;
}

class FailureTest : public EngineTest, public ::testing::WithParamInterface<FailureCase> {};

// The first request fails: what may pass is retried after a pause of 1 s, anything else ends
// the transfer at once.
TEST_P(FailureTest, IsRetriedOnlyWhenItMayPass) {
  scripts = {{GetParam().reply}};
  const std::int64_t start = clock->now;

  const TransferResult result = Run(1, {.retries = 5, .stallMs = 500});

  EXPECT_EQ(result.outcome.code, GetParam().code);
  if (GetParam().retried) {
    EXPECT_EQ(File(), RemoteBytes(0, kTotal));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].pauseMs, 1000);
    EXPECT_EQ(notices[0].inRow, 1);
    EXPECT_EQ(notices[0].retries, 5);
    EXPECT_EQ(result.retries, 1);
    EXPECT_EQ(Asked(0)[1], "bytes=0-99");
    EXPECT_GE(clock->now - start, 1000);
  } else {
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(requests[0]->sent.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(target));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureTest,
    ::testing::Values(
        FailureCase{"Cut", CutAfter(0), true, OutcomeCode::kComplete},
        FailureCase{"Reset", Failure(RequestFailure::kReplyBroken), true, OutcomeCode::kComplete},
        FailureCase{"TimedOut", Never(), true, OutcomeCode::kComplete},
        FailureCase{"Stalled", StalledAfter(0), true, OutcomeCode::kComplete},
        FailureCase{"Status408", Status(408, "Request Timeout"), true, OutcomeCode::kComplete},
        FailureCase{"Status429", Status(429, "Too Many Requests"), true, OutcomeCode::kComplete},
        FailureCase{"Status500", Status(500, "Internal Server Error"), true,
                    OutcomeCode::kComplete},
        FailureCase{"Status502", Status(502, "Bad Gateway"), true, OutcomeCode::kComplete},
        FailureCase{"Status503", Status(503, "Service Unavailable"), true, OutcomeCode::kComplete},
        FailureCase{"Status504", Status(504, "Gateway Timeout"), true, OutcomeCode::kComplete},
        FailureCase{"Status404", Status(404, "Not Found"), false, OutcomeCode::kHttpError},
        FailureCase{"Status501", Status(501, "Not Implemented"), false, OutcomeCode::kHttpError},
        FailureCase{"WholeFile", Status(200, "OK"), false, OutcomeCode::kNoRanges},
        FailureCase{"RefusedBeforeAnyAnswer", Failure(RequestFailure::kCannotConnect), false,
                    OutcomeCode::kCannotConnect},
        FailureCase{"UnreachableBeforeAnyAnswer", Failure(RequestFailure::kConnectTimedOut), false,
                    OutcomeCode::kConnectTimedOut},
        FailureCase{"NoSuchHost", Failure(RequestFailure::kHostNotFound), false,
                    OutcomeCode::kHostNotFound},
        FailureCase{"NoSecureConnection", Failure(RequestFailure::kTlsFailed), false,
                    OutcomeCode::kTlsFailed},
        FailureCase{"RangeElsewhere", WithContentRange("bytes 1-100/1000"), false,
                    OutcomeCode::kRangeMismatch},
        FailureCase{"CutReplyOfAnotherRange",
                    [] {
                      FakeReply reply = WithContentRange("bytes 1-100/1000");
                      reply.cutAfter = 10;
                      return reply;
                    }(),
                    false, OutcomeCode::kRangeMismatch}),
    [](const ::testing::TestParamInfo<FailureCase>& failure) { return failure.param.name; });

// A refused connection once the server has answered, and a changed total in the middle of
// retries: the one is retried at once after the progress before it, the other ends the
// transfer keeping every byte before it.
TEST_F(EngineTest, RefusalAfterAnAnswerIsRetriedAndAChangedTotalEnds) {
  FakeReply changed = RangeReply(100, 199, kTotal + 1);
  scripts = {{RangeReply(0, 99, kTotal), Failure(RequestFailure::kCannotConnect),
              Status(503, "Service Unavailable"), changed}};

  const TransferResult result = Run(1, {.retries = 5});

  EXPECT_EQ(result.outcome.code, OutcomeCode::kTotalChanged);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].cause.code, OutcomeCode::kCannotConnect);
  EXPECT_EQ(notices[0].pauseMs, 0);
  EXPECT_EQ(notices[1].pauseMs, 1000);
  EXPECT_EQ(File(), RemoteBytes(0, 100));
}

// Failures in a row double their pauses; a byte of progress starts the count again, with a
// retry at once; the failure past the count ends the transfer.
TEST_F(EngineTest, TheCountOfFailuresInARowIsResetByProgress) {
  const FakeReply unavailable = Status(503, "Service Unavailable");
  FakeReply cut = RangeReply(0, 99, kTotal);
  cut.cutAfter = 10;
  scripts = {{unavailable, unavailable, cut, unavailable, unavailable, unavailable}};

  const TransferResult result = Run(1, {.retries = 3});

  EXPECT_EQ(result.outcome.code, OutcomeCode::kHttpError);
  std::vector<std::int64_t> pauses;
  std::vector<int> counts;
  for (const RetryNotice& notice : notices) {
    pauses.push_back(notice.pauseMs);
    counts.push_back(notice.inRow);
  }
  EXPECT_EQ(pauses, (std::vector<std::int64_t>{1000, 2000, 0, 1000, 2000}));
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 1, 2, 3}));
  EXPECT_EQ(result.retries, 5);
  EXPECT_EQ(File(), RemoteBytes(0, 10));
}

TEST_F(EngineTest, PausesGrowUpToTheLongest) {
  answer = [](int, const SentRequest&) { return Status(500, "Internal Server Error"); };

  static_cast<void>(Run(1, {.retries = 7}));

  std::vector<std::int64_t> pauses;
  for (const RetryNotice& notice : notices) pauses.push_back(notice.pauseMs);
  EXPECT_EQ(pauses, (std::vector<std::int64_t>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));
}

// The bytes a cut reply brought are appended once; only the rest is asked for again, on one
// connection or several.
TEST_F(EngineTest, ACutReplyKeepsItsBytesOnceAndNeverTwice) {
  for (const int connections : {1, 3}) {
    SCOPED_TRACE(connections);
    std::filesystem::remove(target);
    requests.clear();
    notices.clear();
    done = 0;
    // Every first reply to a range is cut after 30 bytes, or stalls after 20.
    answer = [asked = std::vector<std::int64_t>()](int, const SentRequest& sent) mutable {
      FakeReply reply = ReplyToRange(sent, kTotal);
      const std::int64_t first = FirstAskedFor(sent);
      if (std::find(asked.begin(), asked.end(), first) == asked.end() && reply.status == 206) {
        asked.push_back(first);
        if (first % 200 == 0) {
          reply.stallAfter = 20;
        } else {
          reply.cutAfter = 30;
        }
      }
      return reply;
    };

    const TransferResult result = Run(connections, {.retries = 2, .stallMs = 500});

    EXPECT_EQ(result.outcome.code, OutcomeCode::kComplete);
    EXPECT_EQ(File(), RemoteBytes(0, kTotal));
    // Each retry after a cut goes at once and asks from the first byte that did not come.
    for (const RetryNotice& notice : notices) EXPECT_EQ(notice.pauseMs, 0);
    if (connections == 1) {
      EXPECT_EQ(Asked(0)[0], "bytes=0-99");
      EXPECT_EQ(Asked(0)[1], "bytes=20-119");
    }
  }
}

TEST_F(EngineTest, RetryAfterIsWaitedOutUpToFiveMinutes) {
  scripts = {{Status(503, "Service Unavailable", "7")}};
  EXPECT_EQ(Run(1, DefaultRetries()).outcome.code, OutcomeCode::kComplete);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].pauseMs, 7000);

  // Asking for longer than five minutes ends the transfer with the reply.
  requests.clear();
  notices.clear();
  std::filesystem::remove(target);
  scripts = {{Status(503, "Service Unavailable", "301")}};
  const TransferResult longer = Run(1, DefaultRetries());
  EXPECT_EQ(longer.outcome.code, OutcomeCode::kHttpError);
  EXPECT_TRUE(notices.empty());
}

// A stop during a pause ends the transfer at once, keeping every byte.
TEST_F(EngineTest, AStopDuringAPauseEndsAtOnce) {
  scripts = {{RangeReply(0, 99, kTotal), Status(503, "Service Unavailable", "60")}};
  std::vector<std::int64_t> left;
  insidePause = [&](std::int64_t msLeft) {
    left.push_back(msLeft);
    if (left.size() == 3) stop = true;
  };
  const std::int64_t start = clock->now;

  EXPECT_EQ(Run(1, DefaultRetries()).outcome.code, OutcomeCode::kAborted);

  EXPECT_EQ(left, (std::vector<std::int64_t>{59950, 59900, 59850}));
  EXPECT_EQ(clock->now - start, 150);
  EXPECT_EQ(File(), RemoteBytes(0, 100));
}

// With a store, every body goes into it and waits there for the ranges in front of it, whatever
// order the replies come in and however they break off; the store never grows past the ranges
// the plan lets out past the file's end, so over a file longer than that its places are reused.
TEST_F(EngineTest, WithAStoreTheRangesWaitInItAndMakeTheFile) {
  struct Arrival {
    std::string name;
    std::function<void(FakeReply&, std::int64_t first)> shape;
  };
  const std::vector<Arrival> arrivals = {
      // The other connection runs on as far as the plan lets it.
      {"TheFirstRangeLast",
       [](FakeReply& reply, std::int64_t first) { reply.arrivesAfterMs = first == 50 ? 900 : 0; }},
      {"CutOrStalledOnce", [](FakeReply& reply, std::int64_t first) {
         if (first % 200 == 0) {
           reply.stallAfter = 20;
         } else {
           reply.cutAfter = 30;
         }
       }}};
  for (const Arrival& arrival : arrivals) {
    SCOPED_TRACE(arrival.name);
    std::filesystem::remove(target);
    requests.clear();
    done = 0;
    store = std::make_shared<MemoryStore>();
    answer = [&arrival, asked = std::vector<std::int64_t>()](int, const SentRequest& sent) mutable {
      FakeReply reply = ReplyToRange(sent, kTotal);
      const std::int64_t first = FirstAskedFor(sent);
      if (std::find(asked.begin(), asked.end(), first) == asked.end() && reply.status == 206) {
        asked.push_back(first);
        arrival.shape(reply, first);
      }
      return reply;
    };

    // Short waits, so that one connection's wait lets the other take many turns.
    waitStepMs = 10;
    const TransferResult result = Run(2, {.retries = 2, .stallMs = 500});

    EXPECT_EQ(result.outcome.code, OutcomeCode::kComplete);
    EXPECT_EQ(File(), RemoteBytes(0, kTotal));
    // Two connections may have five ranges of 100 bytes out: six places of 100 bytes, each
    // given back once its bytes are in the file.
    EXPECT_GT(store->bytes.size(), 0u);
    EXPECT_LE(store->bytes.size(), 600u);
    EXPECT_EQ(static_cast<std::size_t>(std::count(store->bytes.begin(), store->bytes.end(), 0)),
              store->bytes.size());
  }
}

// A body longer than its range, even one whose Content-Range names just the range, or a store
// that cannot take a body, ends the transfer with what was in front of that range, and nothing
// of the body reaches the file.
TEST_F(EngineTest, WithAStoreABodyPastItsRangeOrAFullStoreEnds) {
  store = std::make_shared<MemoryStore>();
  answer = [](int, const SentRequest& sent) {
    if (FirstAskedFor(sent) != 150) return ReplyToRange(sent, kTotal);
    FakeReply longer = RangeReply(150, 249, kTotal);
    longer.body = RemoteBytes(150, 110);
    return longer;
  };
  const TransferResult longer = Run(2);
  EXPECT_EQ(longer.outcome.code, OutcomeCode::kBodyLengthMismatch);
  EXPECT_EQ(File(), RemoteBytes(0, 150));

  std::filesystem::remove(target);
  requests.clear();
  done = 0;
  store = std::make_shared<MemoryStore>();
  // The ring has 600 places: the range from 250 on is the first to write over place 260.
  store->failAt = 260;
  answer = [](int, const SentRequest& sent) { return ReplyToRange(sent, kTotal); };
  const TransferResult full = Run(2);
  EXPECT_EQ(full.outcome.code, OutcomeCode::kWriteFailed);
  EXPECT_EQ(full.outcome.systemReason, "No space left on device");
  EXPECT_EQ(File(), RemoteBytes(0, 250));
}

ByteRange AskedRange(const SentRequest& sent) {
  const std::string range = sent.Header("Range");
  return {std::stoll(range.substr(6)), std::stoll(range.substr(range.find('-') + 1))};
}

// Connections whose replies come in at the speeds of `speeds` (bytes a second), ranges long
// enough that their speeds are measured before they are in.
class SlowConnectionEngineTest : public EngineTest {
 protected:
  static constexpr std::int64_t kLong = 20000;

  SlowConnectionEngineTest() {
    rangeBytes = 1000;
    waitStepMs = 100;
  }

  TransferResult RunAt(std::vector<std::int64_t> speeds, RetrySettings retry = {}) {
    answer = [this, speeds](int connection, const SentRequest& sent) {
      FakeReply reply = ReplyToRange(sent, kLong);
      reply.bytesPerSecond = speeds[static_cast<std::size_t>(connection)];
      if (slowFor && slowFor(connection)) reply.bytesPerSecond = kSlow;
      return reply;
    };
    return Run(static_cast<int>(speeds.size()), retry);
  }

  // A case of its own, with long ranges into a store and parts of 100 bytes worth a request of
  // their own.
  void StartStoredCase() {
    std::filesystem::remove(target);
    requests.clear();
    done = 0;
    store = std::make_shared<MemoryStore>();
    rangeBytes = 2000;
    firstRangeBytes = 100;
  }

  static constexpr std::int64_t kSlow = 25;
  // Which requests come in at kSlow instead.
  std::function<bool(int connection)> slowFor;
};

// A connection whose replies come in at a twentieth of its peers' is replaced, as often as it
// lags, with no retry counted or told however often that is: what its reply brought is kept
// once, in memory or in a store, and only the rest of its range is asked for again.
TEST_F(SlowConnectionEngineTest, AConnectionFarSlowerThanItsPeersIsReplacedKeepingItsBytes) {
  const struct {
    const char* name;
    std::size_t slowRequests;  // of the connection's first requests
    bool stored;
    int fewestAborts;
    int mostAborts;
  } cases[] = {{"once", 1, false, 1, 1},
               {"once, stored", 1, true, 1, 1},
               {"always, past the retries", SIZE_MAX, false, 5, INT_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(target);
    requests.clear();
    notices.clear();
    done = 0;
    store = c.stored ? std::make_shared<MemoryStore>() : nullptr;
    slowFor = [this, &c](int connection) {
      return connection == 3 && requests[3]->sent.size() <= c.slowRequests;
    };

    const TransferResult result = RunAt({500, 500, 500, 500}, {.retries = 2});

    EXPECT_EQ(result.outcome.code, OutcomeCode::kComplete);
    EXPECT_EQ(File(), RemoteBytes(0, kLong));
    EXPECT_EQ(done, kLong);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(result.retries, 0);
    EXPECT_EQ(refusals, 0);
    EXPECT_GE(requests[3]->abortCount, c.fewestAborts);
    EXPECT_LE(requests[3]->abortCount, c.mostAborts);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(requests[i]->abortCount, 0);
    // The rest of every replaced range is asked for past what came, and its start never again.
    std::vector<ByteRange> asked;
    for (const auto& request : requests) {
      for (const SentRequest& sent : request->sent) asked.push_back(AskedRange(sent));
    }
    const auto count = [&asked](auto which) {
      return std::count_if(asked.begin(), asked.end(), which);
    };
    const std::size_t replaced = std::min<std::size_t>(requests[3]->sent.size(), c.slowRequests);
    for (std::size_t i = 0; i < replaced; ++i) {
      const ByteRange cut = AskedRange(requests[3]->sent[i]);
      SCOPED_TRACE(requests[3]->sent[i].Header("Range"));
      EXPECT_EQ(count([&](const ByteRange& r) { return r.first == cut.first; }), 1);
      EXPECT_GE(
          count([&](const ByteRange& r) { return r.first > cut.first && r.first <= cut.last; }), 1);
    }
  }
}

// Connections that are all slow, or slower than one another by less than four times, or too
// few to tell the typical speed from, are never replaced.
TEST_F(SlowConnectionEngineTest, ConnectionsAreNotReplacedWithoutPeersFarAhead) {
  const struct {
    const char* name;
    std::vector<std::int64_t> speeds;
  } cases[] = {{"all equally slow", {200, 200, 200, 200}},
               {"within four times", {200, 600, 700, 800}},
               {"two peers", {200, 1000, 1000}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(target);
    requests.clear();
    done = 0;

    const TransferResult result = RunAt(c.speeds);

    EXPECT_EQ(result.outcome.code, OutcomeCode::kComplete);
    EXPECT_EQ(File(), RemoteBytes(0, kLong));
    for (const auto& request : requests) EXPECT_EQ(request->abortCount, 0);
  }
}

// Whether `range` starts inside a range one of `requests` asked for: where a free connection took
// over the end of another's range.
bool StartsInsideAnother(const ByteRange& range,
                         const std::vector<std::shared_ptr<FakeRequest>>& requests) {
  for (const auto& request : requests) {
    for (const SentRequest& sent : request->sent) {
      const ByteRange other = AskedRange(sent);
      if (other.first < range.first && range.first <= other.last) return true;
    }
  }
  return false;
}

bool AnyTakenOver(const std::vector<std::shared_ptr<FakeRequest>>& requests) {
  for (const auto& request : requests) {
    for (const SentRequest& sent : request->sent) {
      if (StartsInsideAnother(AskedRange(sent), requests)) return true;
    }
  }
  return false;
}

// Connections that carry on at very different speeds, none slow enough to be replaced: once the
// plan has nothing left to hand out, a free connection takes over the end of the range that will
// take longest, so that the slow connection does not finish the file alone. The slow reply
// stops where its range now ends, and what it and the taken-over end brought is kept once.
TEST_F(SlowConnectionEngineTest, TheEndOfASlowRangeIsTakenOverByAFreeConnection) {
  const struct {
    const char* name;
    std::vector<std::int64_t> speeds;
  } cases[] = {{"one at a third", {500, 500, 500, 150}},
               {"two at half", {500, 250, 500, 250}},
               {"all alike", {500, 500, 500, 500}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartStoredCase();
    const std::int64_t start = clock->now;

    const TransferResult result = RunAt(c.speeds);

    EXPECT_EQ(result.outcome.code, OutcomeCode::kComplete);
    EXPECT_EQ(File(), RemoteBytes(0, kLong));
    EXPECT_EQ(done, kLong);
    EXPECT_EQ(result.retries, 0);
    for (const auto& request : requests) EXPECT_EQ(request->abortCount, 0);
    // Close to the time the connections' speeds together need.
    std::int64_t together = 0;
    for (const std::int64_t speed : c.speeds) together += speed;
    EXPECT_LE(clock->now - start, kLong * 1000 / together * 108 / 100);
    EXPECT_TRUE(AnyTakenOver(requests));
    // Nothing is asked for twice.
    std::set<std::int64_t> starts;
    std::size_t sent = 0;
    for (const auto& request : requests) {
      for (const SentRequest& one : request->sent) starts.insert(AskedRange(one).first);
      sent += request->sent.size();
    }
    EXPECT_EQ(starts.size(), sent);
  }
}

// A reply that breaks off, on either side of the place where its range was split, keeps what it
// brought, and only the rest of its own part is asked for again.
TEST_F(SlowConnectionEngineTest, APartOfASplitRangeThatBreaksOffIsKeptAndRetried) {
  const auto takesOver = [this](const SentRequest& sent) {
    return StartsInsideAnother(AskedRange(sent), requests);
  };
  const struct {
    const char* name;
    std::function<void(int, const SentRequest&, FakeReply&)> breakOff;
    const char* retried;  // the range asked for again
  } cases[] = {{"the end taken over stalls",
                [&](int, const SentRequest& sent, FakeReply& reply) {
                  if (takesOver(sent)) reply.stallAfter = 50;
                },
                "bytes=6043-6099"},
               // The slow connection's range ends at 6099 until the end from 5993 on is taken over,
               // when 1860 of its bytes are in.
               {"the slow reply breaks off below the split",
                [](int connection, const SentRequest& sent, FakeReply& reply) {
                  if (connection == 3 && sent.Header("Range") == "bytes=4100-6099")
                    reply.cutAfter = 1880;
                },
                "bytes=5980-5992"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartStoredCase();
    bool brokeOff = false;
    answer = [&](int connection, const SentRequest& sent) {
      FakeReply reply = ReplyToRange(sent, kLong);
      reply.bytesPerSecond = connection == 3 ? 150 : 500;
      if (!brokeOff) {
        c.breakOff(connection, sent, reply);
        brokeOff = reply.stallAfter || reply.cutAfter;
      }
      return reply;
    };

    const TransferResult result = Run(4, {.retries = 2, .stallMs = 2000});

    EXPECT_EQ(result.outcome.code, OutcomeCode::kComplete);
    EXPECT_EQ(File(), RemoteBytes(0, kLong));
    EXPECT_EQ(done, kLong);
    EXPECT_EQ(result.retries, 1);
    std::vector<std::string> asked;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      for (const std::string& range : Asked(i)) asked.push_back(range);
    }
    EXPECT_EQ(std::count(asked.begin(), asked.end(), c.retried), 1);
  }
}

// A share whose every resolve gives a new address, each of which stops working once `lifetime`
// bytes were served under it.
struct ExpiringShare {
  static Text Address(int number) {
    return "http://127.0.0.1/file.bin?sig=" + std::to_string(number);
  }

  FakeReply Answer(const SentRequest& sent) {
    std::int64_t& used = served[sent.url];
    if (used >= lifetime) return expired;
    FakeReply reply = ReplyToRange(sent, kTotal);
    used += static_cast<std::int64_t>(reply.body.size());
    bytesServed += static_cast<std::int64_t>(reply.body.size());
    return reply;
  }

  AddressRenewal Renew() {
    if (!failures.empty()) {
      AddressRenewal failed = failures.front();
      failures.pop_front();
      return failed;
    }
    return {{}, 200, Address(++resolves)};
  }

  std::int64_t lifetime = 0;
  FakeReply expired;
  std::deque<AddressRenewal> failures = {};  // answered to the first renewals
  std::map<Text, std::int64_t> served = {};
  std::int64_t bytesServed = 0;
  int resolves = 0;
};

FakeReply Page() {
  FakeReply page = Status(200, "OK");
  page.contentType = "Text/HTML; charset=utf-8";
  page.body = TextToBytes("<html>sign in</html>");
  return page;
}

class RenewalTest : public EngineTest {
 protected:
  TransferResult RunExpiring(int connections, RetrySettings retry = {}) {
    answer = [this](int, const SentRequest& sent) { return share.Answer(sent); };
    renewAddress = [this] { return share.Renew(); };
    return Run(connections, retry);
  }

  ExpiringShare share;
};

// However an expired address answers, every connection goes on from where the file stands with
// the next address: the file completes, no byte is fetched twice, and one renewal serves every
// connection that met the same expired address. An address lives for fewer bytes than a third of
// the file, so the renewals outnumber the limit in a row, which every new byte resets.
TEST_F(RenewalTest, ExpiredAddressesAreRenewedUntilTheFileIsComplete) {
  const struct {
    const char* name;
    FakeReply expired;
  } kinds[] = {{"401", Status(401, "Unauthorized")},
               {"403", Status(403, "Forbidden")},
               {"404", Status(404, "Not Found")},
               {"410", Status(410, "Gone")},
               {"page", Page()}};
  for (const auto& kind : kinds) {
    for (const int connections : {1, 3}) {
      SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(connections));
      std::filesystem::remove(target);
      requests.clear();
      done = 0;
      share = {.lifetime = 150, .expired = kind.expired};

      const TransferResult result = RunExpiring(connections);

      EXPECT_EQ(result.outcome.code, OutcomeCode::kComplete);
      EXPECT_EQ(File(), RemoteBytes(0, kTotal));
      EXPECT_EQ(share.bytesServed, kTotal);
      EXPECT_GT(result.renewals, kMostRenewalsInRow);
      EXPECT_EQ(result.renewals, share.resolves);
      EXPECT_LE(result.renewals, kTotal / share.lifetime);
      EXPECT_EQ(result.url, ExpiringShare::Address(share.resolves));
    }
  }
}

// An address that expires again at once is renewed a bounded number of times, then the
// server's answer ends the transfer.
TEST_F(RenewalTest, RenewalsWithoutANewByteAreBounded) {
  for (const int connections : {1, 3}) {
    SCOPED_TRACE(connections);
    requests.clear();
    share = {.lifetime = 0, .expired = Status(403, "Forbidden")};

    const TransferResult result = RunExpiring(connections, {.retries = 5});

    EXPECT_EQ(result.outcome.code, OutcomeCode::kHttpError);
    EXPECT_EQ(result.outcome.text, "Forbidden");
    EXPECT_EQ(share.resolves, kMostRenewalsInRow);
    EXPECT_TRUE(File().empty());
  }
}

// A new resolve that may pass is retried as a range's failure is; one that cannot ends the
// transfer with its own outcome, keeping every byte that came before.
TEST_F(RenewalTest, AFailedRenewalIsRetriedOnlyWhenItMayPass) {
  const AddressRenewal down{MakeOutcome(OutcomeCode::kCannotConnect), 0};
  const AddressRenewal busy{{OutcomeCode::kHttpError, "Service Unavailable"}, 503};
  const AddressRenewal changed{MakeOutcome(OutcomeCode::kShareChanged), 200};
  const struct {
    const char* name;
    std::deque<AddressRenewal> failures;
    OutcomeCode outcome;
    std::size_t pauses;
  } cases[] = {
      {"down, then back", {down, busy}, OutcomeCode::kComplete, 2},
      {"down for good", {down, down, down}, OutcomeCode::kCannotConnect, 2},
      {"another file", {changed}, OutcomeCode::kShareChanged, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(target);
    requests.clear();
    notices.clear();
    done = 0;
    share = {.lifetime = 150, .expired = Status(403, "Forbidden"), .failures = c.failures};

    const TransferResult result = RunExpiring(1, {.retries = 2});

    EXPECT_EQ(result.outcome.code, c.outcome);
    EXPECT_EQ(notices.size(), c.pauses);
    EXPECT_EQ(result.retries, static_cast<int>(c.pauses));
    if (c.outcome == OutcomeCode::kComplete) {
      EXPECT_EQ(File(), RemoteBytes(0, kTotal));
    } else {
      EXPECT_EQ(File(), RemoteBytes(0, 200));
    }
  }
}

}  // namespace
}  // namespace quorvane::test
