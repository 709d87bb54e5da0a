/*
 * Checks how a request wrapper treats waits before and after an interrupt, using a recording
 * double in place of a real HTTP request. Each test builds the wrapper from shared doubles, sets
 * the interrupt flag or leaves it clear, then reads which waits got through and how often the
 * give-up callback ran.
 */
#include "cli/interruptible_request.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvane {
namespace {

// Records the waits and aborts that reach the real request object.
class WaitRecorder : public HttpRequest {
 public:
  void Open(const Text&, const Text&, bool) override {}
  void SetRequestHeader(const Text&, const Text&) override {}
  void Send() override {}
  int ReadyState() override { return 1; }
  // Returns at once instead of sleeping, so only the wrapper's own clock can use up a grace
  // period.
  void WaitForResponse(int milliseconds) override { waits.push_back(milliseconds); }
  void Abort() override { ++aborts; }
  int Status() override { return 0; }
  Text StatusText() override { return {}; }
  Bytes ResponseBody() override { return {}; }
  Text GetResponseHeader(const Text&) override { return {}; }
  RequestFailure Failure() override { return RequestFailure::kNone; }

  std::vector<int> waits;
  int aborts = 0;
};

struct Doubles {
  std::shared_ptr<WaitRecorder> inner = std::make_shared<WaitRecorder>();
  bool interrupted = false;
  int givenUp = 0;

  // Both callbacks capture this, so the Doubles object must stay in place and outlive the request
  // made from it.
  InterruptibleRequest Make(std::chrono::milliseconds grace) {
    return InterruptibleRequest(
        inner, [this] { return interrupted; }, [this] { ++givenUp; }, grace);
  }
};

TEST(InterruptibleRequest, WaitsAsAskedUntilInterrupted) {
  Doubles doubles;
  InterruptibleRequest request = doubles.Make(std::chrono::seconds(60));

  request.WaitForResponse(1000);
  request.Abort();

  EXPECT_EQ(doubles.inner->waits, std::vector<int>{1000});
  EXPECT_EQ(doubles.inner->aborts, 1);
  EXPECT_EQ(doubles.givenUp, 0);
}

TEST(InterruptibleRequest, AfterInterruptWaitsOnlyWithinTheGraceThenGivesUp) {
  Doubles doubles;
  InterruptibleRequest request = doubles.Make(std::chrono::milliseconds(50));
  doubles.interrupted = true;

  request.WaitForResponse(1000);
  ASSERT_EQ(doubles.inner->waits.size(), 1u);
  // The 1000 ms asked for is cut to what is left of the 50 ms grace.
  EXPECT_LE(doubles.inner->waits[0], 50);
  EXPECT_EQ(doubles.givenUp, 0);

  // The loop spins until the grace runs out; the ten-second limit turns a missing give-up into a
  // failed expectation, not a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (doubles.givenUp == 0 && std::chrono::steady_clock::now() < deadline) {
    request.WaitForResponse(1000);
  }
  EXPECT_EQ(doubles.givenUp, 1);
  for (int wait : doubles.inner->waits) {
    EXPECT_LE(wait, 50);
  }
}

TEST(InterruptibleRequest, WithoutGraceGivesUpAtTheFirstWait) {
  Doubles doubles;
  InterruptibleRequest request = doubles.Make(std::chrono::milliseconds(0));
  doubles.interrupted = true;

  request.WaitForResponse(1000);

  // With no grace left, not even a zero-length wait may reach the inner request.
  EXPECT_TRUE(doubles.inner->waits.empty());
  EXPECT_EQ(doubles.givenUp, 1);
}

}  // namespace
}  // namespace quorvane
