/*
 * Checks the sums that decide whether a download fits on its volume. The bytes of ranges waiting
 * in the store are one input to the space verdict, and the size a text states can be another, with
 * -1 for an unknown size in both. The tests are pure calls on literal values, so they share no
 * state and need no order.
 */
#include "download/space_need.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quorvane {
namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
constexpr std::int64_t kGiB = 1024 * kMiB;

TEST(WaitingRangeBytes, CountsTheStoreOfSeveralConnectionsOnly) {
  EXPECT_EQ(WaitingRangeBytes(1, 255 * 1024), 0);
  // 2 × 8 + 2 ranges of the store's 8 MiB.
  EXPECT_EQ(WaitingRangeBytes(8, 0), 18 * 8 * kMiB);
  // 2 × 4 + 2 = 10 ranges of the given 1 MiB; a size of 0, as above, falls back to 8 MiB.
  EXPECT_EQ(WaitingRangeBytes(4, kMiB), 10 * kMiB);
}

TEST(JudgeSpace, RefusesWhatDoesNotFit) {
  struct Case {
    const char* what;
    std::int64_t expected;
    std::int64_t length;
    std::int64_t waiting;
    VolumeSpace volume;
    SpaceVerdict verdict;
  };
  // Needed is the rest of the file plus the waiting bytes, these capped at the rest: 100 - 90 = 10
  // MiB left turns 144 waiting into 10, so 20 MiB free is enough. An empty verdict means no
  // objection.
  const std::vector<Case> cases = {
      {"unknown size", -1, 0, 0, {0, false}, {}},
      {"fits exactly", 10 * kMiB, 0, 0, {10 * kMiB, false}, {}},
      {"a byte short",
       10 * kMiB,
       0,
       0,
       {10 * kMiB - 1, false},
       {OutcomeCode::kNoSpace, 10 * kMiB, 10 * kMiB - 1}},
      {"only the rest counts", 10 * kMiB, 9 * kMiB, 0, {kMiB, false}, {}},
      {"a file longer than stated needs nothing", kMiB, 2 * kMiB, 0, {0, false}, {}},
      {"ranges waiting beside it",
       100 * kMiB,
       0,
       40 * kMiB,
       {139 * kMiB, false},
       {OutcomeCode::kNoSpace, 140 * kMiB, 139 * kMiB}},
      {"no more waits than the rest", 100 * kMiB, 90 * kMiB, 144 * kMiB, {20 * kMiB, false}, {}},
      {"empty file", 0, 0, 144 * kMiB, {0, false}, {}},
      {"4 GiB - 1 on FAT", 4 * kGiB - 1, 0, 0, {8 * kGiB, true}, {}},
      {"4 GiB on FAT",
       4 * kGiB,
       0,
       0,
       {8 * kGiB, true},
       {OutcomeCode::kTooLargeForFat, 4 * kGiB, 8 * kGiB}},
      {"4 GiB elsewhere", 4 * kGiB, 0, 0, {8 * kGiB, false}, {}},
      {"FAT too small and too short",
       5 * kGiB,
       0,
       0,
       {kGiB, true},
       {OutcomeCode::kTooLargeForFat, 5 * kGiB, kGiB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SpaceVerdict verdict = JudgeSpace(c.expected, c.length, c.waiting, c.volume);
    EXPECT_EQ(verdict.code, c.verdict.code);
    EXPECT_EQ(verdict.neededBytes, c.verdict.neededBytes);
    EXPECT_EQ(verdict.freeBytes, c.verdict.freeBytes);
  }
}

TEST(StatedSize, TakesDecimalDigitsOnly) {
  EXPECT_EQ(StatedSize("1048576"), 1048576);
  EXPECT_EQ(StatedSize("0"), 0);
  EXPECT_EQ(StatedSize("999999999999999999"), 999999999999999999);
  // Zero is a valid size, so failure has to be -1. The last text, nineteen nines, is past the
  // largest 64-bit signed value, about 9.22e18.
  for (const char* unusable : {"", "-1", "12 MB", "1e6", " 12", "9999999999999999999"}) {
    SCOPED_TRACE(unusable);
    EXPECT_EQ(StatedSize(unusable), -1);
  }
}

}  // namespace
}  // namespace quorvane
