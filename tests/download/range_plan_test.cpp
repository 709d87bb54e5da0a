#include "download/range_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvane::test {
namespace {

// One step of a plan's life: learn the total, hand a range back, take bytes past a range, or
// ask for the next range while the file holds `written` bytes, expecting `want` ("-": none).
struct PlanStep {
  enum class Kind { kNext, kLearn, kHandBack, kExtend } kind;
  std::int64_t a = 0;
  std::int64_t b = 0;
  std::int64_t c = 0;
  std::string want;
};

PlanStep Next(std::int64_t written, std::string want) {
  return {PlanStep::Kind::kNext, written, 0, 0, std::move(want)};
}
PlanStep Learn(std::int64_t total) {
  return {PlanStep::Kind::kLearn, total, 0, 0, ""};
}
PlanStep HandBack(std::int64_t first, std::int64_t last) {
  return {PlanStep::Kind::kHandBack, first, last, 0, ""};
}
// A reply to first-last that brought bytes up to `to`: "kept" or "dropped".
PlanStep Extend(std::int64_t first, std::int64_t last, std::int64_t to, std::string want) {
  return {PlanStep::Kind::kExtend, first, last, to, std::move(want)};
}

std::string Text(const std::optional<ByteRange>& range) {
  return range ? std::to_string(range->first) + "-" + std::to_string(range->last) : "-";
}

struct PlanCase {
  std::string name;
  std::int64_t start;
  int connections;
  bool clamp;
  std::vector<PlanStep> steps;
  int ahead = 0;  // ranges out past the file's end; 0: one more than there are connections
  std::int64_t tail = 0;
};

class RangePlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(RangePlanTest, HandsOutTheRangesInOrder) {
  const PlanCase& c = GetParam();
  // Ranges of 100 bytes, the first 40.
  RangePlan plan(c.start, 100, 40, c.ahead > 0 ? c.ahead : c.connections + 1, c.connections,
                 c.clamp, c.tail);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    SCOPED_TRACE(i);
    const PlanStep& step = c.steps[i];
    switch (step.kind) {
      case PlanStep::Kind::kNext:
        EXPECT_EQ(Text(plan.Next(step.a)), step.want);
        break;
      case PlanStep::Kind::kLearn:
        plan.LearnTotal(step.a);
        break;
      case PlanStep::Kind::kHandBack:
        plan.HandBack({step.a, step.b});
        break;
      case PlanStep::Kind::kExtend:
        EXPECT_EQ(plan.Extend({step.a, step.b}, step.c) ? "kept" : "dropped", step.want);
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Plans, RangePlanTest,
    ::testing::Values(
        PlanCase{
            "TheFirstRangeGoesAlone",
            0,
            4,
            true,
            {Next(0, "0-39"), Next(0, "-"), Learn(1000), Next(0, "40-139"), Next(0, "140-239")}},
        PlanCase{"AFailedFirstRangeGoesAgain",
                 500,
                 4,
                 true,
                 {Next(500, "500-539"), HandBack(500, 539), Next(500, "500-539"), Next(500, "-")}},
        PlanCase{"AtMostOneRangeMoreThanConnectionsPastTheFile",
                 0,
                 2,
                 true,
                 {Next(0, "0-39"), Learn(10000), Next(40, "40-139"), Next(40, "140-239"),
                  Next(40, "240-339"), Next(40, "-"), Next(140, "340-439"), Next(140, "-")}},
        PlanCase{
            "TheLastRangeEndsAtTheTotal",
            0,
            2,
            true,
            {Next(0, "0-39"), Learn(170), Next(40, "40-139"), Next(40, "140-169"), Next(40, "-")}},
        PlanCase{"OneConnectionAsksForWholeRangesPastTheTotal",
                 0,
                 1,
                 false,
                 {Next(0, "0-39"), Learn(170), Next(40, "40-139"), Next(140, "140-239"),
                  Next(170, "-")}},
        PlanCase{"HandedBackRangesGoFirstLowestFirst",
                 0,
                 4,
                 true,
                 {Next(0, "0-39"), Learn(10000), Next(40, "40-139"), Next(40, "140-239"),
                  Next(40, "240-339"), HandBack(150, 239), HandBack(40, 139), Next(40, "40-139"),
                  Next(40, "150-239"), Next(40, "340-439")}},
        PlanCase{"TheRestOfTheLastRangeRejoinsThePlan",
                 0,
                 1,
                 false,
                 {Next(0, "0-39"), Learn(10000), Next(40, "40-139"), HandBack(90, 139),
                  Next(90, "90-189")}},
        PlanCase{
            "NothingPastTheTotalComesBack",
            0,
            1,
            false,
            {Next(0, "0-39"), Learn(100), Next(40, "40-139"), HandBack(100, 139), Next(100, "-")}},
        PlanCase{"BytesPastARangeAreKeptOnlyWhenNobodyHasThem",
                 0,
                 2,
                 true,
                 {Next(0, "0-39"), Learn(10000), Extend(0, 39, 79, "kept"), Next(80, "80-179"),
                  Next(80, "180-279"), Extend(80, 179, 199, "dropped"),
                  Extend(180, 279, 10000, "dropped"), Extend(180, 279, 299, "kept"),
                  Next(80, "300-399")}},
        PlanCase{"AsManyRangesPastTheFileAsThePlanAllows",
                 0,
                 2,
                 true,
                 {Next(0, "0-39"), Learn(10000), Next(40, "40-139"), Next(40, "140-239"),
                  Next(40, "240-339"), Next(40, "340-439"), Next(40, "440-539"), Next(40, "-"),
                  Next(140, "540-639")},
                 5},
        PlanCase{"WhatIsLeftForOneRangePerConnectionIsSharedEvenly",
                 0,
                 2,
                 true,
                 {Next(0, "0-39"), Learn(390), Next(40, "40-139"), Next(40, "140-239"),
                  Next(40, "240-314"), Next(40, "315-389"), Next(40, "-")},
                 9,
                 25},
        PlanCase{"NoSharedRangeIsShorterThanTheShortest",
                 0,
                 4,
                 true,
                 {Next(0, "0-39"), Learn(240), Next(40, "40-99"), Next(40, "100-159"),
                  Next(40, "160-219"), Next(40, "220-239"), Next(40, "-")},
                 9,
                 60}),
    [](const ::testing::TestParamInfo<PlanCase>& plan) { return plan.param.name; });

}  // namespace
}  // namespace quorvane::test
