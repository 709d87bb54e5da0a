#include "download/reply_wait.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "support/fake_request.h"

namespace quorvane::test {
namespace {

using State = ReplyWait::State;

// Many connections under a low rate limit may each wait far longer than the stall limit for
// their turn: only the time nothing holds them back but the server counts.
TEST(ReplyWaitTest, TimeHeldByOurRateLimitIsNoStall) {
  FakeClock clock;
  FakeRequest request(clock);
  FakeReply reply = RangeReply(0, 99, 1000);
  reply.stallAfter = 10;
  request.replies.push_back(reply);
  request.Open("GET", "http://127.0.0.1/file.bin", true);
  request.Send();
  ReplyWait wait;
  wait.Sent(clock.now, 1'000'000, 30'000);

  request.heldByRateLimit = true;
  for (int second = 0; second < 60; ++second) {
    clock.now += 1000;
    ASSERT_EQ(wait.Check(request, clock.now), State::kWaiting) << second;
  }
  request.heldByRateLimit = false;
  clock.now += 30'000;
  EXPECT_EQ(wait.Check(request, clock.now), State::kWaiting);
  clock.now += 1;
  EXPECT_EQ(wait.Check(request, clock.now), State::kStalled);
}

}  // namespace
}  // namespace quorvane::test
