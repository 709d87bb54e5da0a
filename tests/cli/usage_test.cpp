/*
 * Checks what the program prints without doing any work: the usage after a wrong command line, the
 * help texts and the version. A usage error goes to stderr with exit code 2 and leaves stdout
 * empty, whereas help and version go to stdout with exit code 0. The error cases share one
 * parameterised test, so a new one needs only another entry in the list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_process.h"

namespace quorvane::test {
namespace {

struct UsageCase {
  const char* name;
  // Leaves out the program's own name, so an empty list is a call without a command.
  std::vector<std::string> args;
  const char* usageOf;  // the command whose usage is shown
};

class UsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageError, ShowsTheUsageAndExits2) {
  const CliResult result = RunCli(GetParam().args);

  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_NE(result.err.find(std::string("Usage: ") + GetParam().usageOf), std::string::npos)
      << result.err;
  EXPECT_EQ(result.out, "");
}

// The numbers lie just past the limits: 256 for --chunk-kb, and 0 and 17 for --connections. "u"
// and "f" merely fill the places of address and file, so that the option's value is the one thing
// wrong. FileAndOutput names the target twice, once by position and once with -o.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageError,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "quorvane-cli"},
        UsageCase{"UnknownCommand", {"frobnicate"}, "quorvane-cli"},
        UsageCase{"UnknownOption", {"resolve", "--fast", "x"}, "quorvane-cli resolve"},
        UsageCase{"MissingLink", {"resolve"}, "quorvane-cli resolve"},
        UsageCase{"MissingFile", {"download", "http://127.0.0.1:1/a"}, "quorvane-cli download"},
        UsageCase{"FileAndOutput",
                  {"download", "http://127.0.0.1:1/a", "f", "-o", "g"},
                  "quorvane-cli download"},
        UsageCase{"ChunkAboveRange",
                  {"download", "--chunk-kb", "256", "u", "f"},
                  "quorvane-cli download"},
        UsageCase{
            "ChunkBelowRange", {"download", "--chunk-kb", "-1", "u", "f"}, "quorvane-cli download"},
        UsageCase{"ChunkNotANumber",
                  {"download", "--chunk-kb", "ten", "u", "f"},
                  "quorvane-cli download"},
        UsageCase{
            "NoConnections", {"download", "--connections", "0", "u", "f"}, "quorvane-cli download"},
        UsageCase{"ConnectionsAboveRange",
                  {"get", "--connections", "17", "https://pan.baidu.com/s/1x"},
                  "quorvane-cli get"},
        UsageCase{"OptionWithoutValue",
                  {"fetch", "http://127.0.0.1:1/", "--header"},
                  "quorvane-cli fetch"},
        UsageCase{"ExtraArgument", {"resolve", "link", "more"}, "quorvane-cli resolve"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Help, EachCommandDescribesItsOptions) {
  // Pairs each command with one option that its own help must mention.
  const std::vector<std::pair<std::string, std::string>> commands = {{"resolve", "--resolver"},
                                                                     {"download", "--chunk-kb"},
                                                                     {"get", "--dir"},
                                                                     {"fetch", "--no-redirect"}};
  for (const auto& [command, option] : commands) {
    SCOPED_TRACE(command);
    const CliResult result = RunCli({command, "--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find(option), std::string::npos) << result.out;
  }
  const CliResult top = RunCli({"--help"});
  EXPECT_EQ(top.exitCode, 0);
  // The top-level help has to name each command, but not their options.
  for (const auto& [command, option] : commands) {
    EXPECT_NE(top.out.find(command), std::string::npos) << top.out;
  }
}

TEST(Version, PrintsTheProgramAndItsVersion) {
  const CliResult result = RunCli({"--version"});

  EXPECT_EQ(result.exitCode, 0);
  // The output is compared whole, so a new version number has to be changed here as well.
  EXPECT_EQ(result.out, "quorvane-cli 1.2\n");
}

}  // namespace
}  // namespace quorvane::test
