#pragma once

#include <cstdint>

#include "download/clock.h"

namespace quorvane::test {

// Time stands still unless a test (or a fake that waits) moves it on.
class FakeClock : public Clock {
 public:
  std::int64_t NowMs() override { return now; }
  void SleepMs(std::int64_t milliseconds) override {
    now += milliseconds;
    ++sleepCount;
  }
  int sleepCount = 0;
  std::int64_t now = 5'000'000;
};

}  // namespace quorvane::test
