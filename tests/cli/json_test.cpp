#include "cli/json_summary.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "cli_process.h"
#include "support/stand_in_resolver.h"
#include "support/test_http_server.h"

namespace quorvane::test {
namespace {

// Scripts compare these names, so each is fixed, and no two codes share one.
TEST(OutcomeCodeName, IsADistinctLowerCaseNameForEveryCode) {
  std::set<std::string> seen;
  for (int i = 0; i <= static_cast<int>(kLastOutcomeCode); ++i) {
    const std::string name = OutcomeCodeName(static_cast<OutcomeCode>(i));
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_0123456789"), std::string::npos)
        << name;
    EXPECT_TRUE(seen.insert(name).second) << "code " << i << " repeats " << name;
  }
  EXPECT_STREQ(OutcomeCodeName(OutcomeCode::kComplete), "complete");
  EXPECT_STREQ(OutcomeCodeName(OutcomeCode::kCannotConnect), "cannot_connect");
  EXPECT_STREQ(OutcomeCodeName(OutcomeCode::kNoRanges), "no_ranges");
}

struct JsonCase {
  const char* name;
  TestHttpServer::Reply reply;
  nlohmann::json expected;
};

class ResolveJson : public ::testing::TestWithParam<JsonCase> {};

// The object is all that stdout holds, and it parses back to the fields as UTF-8, whatever bytes
// the service sent.
TEST_P(ResolveJson, PrintsOneObjectThatParsesBackToTheFields) {
  TestHttpServer server;
  ASSERT_TRUE(server.started());
  server.Script({GetParam().reply});

  const CliResult result = RunCli(
      {"resolve", "--json", "--resolver", server.Url("/baidu/?url="), "https://pan.baidu.com/s/1"});

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  ASSERT_EQ(result.out.find('\n'), result.out.size() - 1) << "one line: " << result.out;
  const nlohmann::json parsed = nlohmann::json::parse(result.out, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded()) << result.out;
  EXPECT_EQ(parsed, GetParam().expected) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ResolveJson,
    ::testing::Values(
        JsonCase{"Chinese",
                 {.body = R"({"name": "\u6837\u4f8b.bin", "size": "12", "download": "http://h/a", )"
                          R"("md5": "0123456789abcdef0123456789abcdef", "z": ""})"},
                 {{"name", "样例.bin"},
                  {"size", "12"},
                  {"md5", "0123456789abcdef0123456789abcdef"},
                  {"address", "http://h/a"}}},
        // Quotes, a backslash and control characters are escaped by the library; only the name's
        // escapes are decoded; an absent field is null.
        JsonCase{
            "EscapesAndAbsentFields",
            {.body = R"({"name": "a\"b\\c\u001b[31m\nd", "download": "http://h/\"x", "z": ""})"},
            {{"name", "a\"b\\c\x1b[31m\nd"},
             {"size", nullptr},
             {"md5", nullptr},
             {"address", R"(http://h/\"x)"}}},
        // Bytes that are no character of code page 936 do not stop the summary.
        JsonCase{
            "NotCodePage936",
            {.body = "{\"name\": \"a\xff"
                     "b\", \"download\": \"http://h/a\", \"z\": \"\"}"},
            {{"name", "a?b"}, {"size", nullptr}, {"md5", nullptr}, {"address", "http://h/a"}}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ResolveJsonWithoutAddress, PrintsNothingOnStdoutAndExitsOne) {
  StandInResolver resolver;
  ASSERT_TRUE(resolver.started());

  const CliResult result = RunCli(
      {"resolve", "--json", "--resolver", resolver.base(), "https://pan.baidu.com/s/unknown"});

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("no download address"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace quorvane::test
