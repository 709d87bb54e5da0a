// --limit-rate: the rates it reads, and the rate a download keeps to.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/rate_text.h"
#include "cli_process.h"
#include "support/nginx_fixture.h"
#include "support/whole_file.h"

namespace quorvane::test {
namespace {

TEST(ParseRate, ReadsRatesAsCurlAndWgetWriteThem) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> bytes;
  };
  const Case cases[] = {
      {"1024", 1024},
      {"1k", 1024},
      {"500k", 500 * 1024},
      {"500K", 500 * 1024},
      {"1m", 1 << 20},
      {"1.5m", 3 << 19},
      {"1.5M", 3 << 19},
      {"0.5k", std::nullopt},  // 512 bytes: under 1k
      {"2.25k", 2304},
      {"1g", std::int64_t{1} << 30},
      {"1024g", std::int64_t{1} << 40},
      {"1099511627776", std::int64_t{1} << 40},
      // Digits past the ninth of a fraction only ever round down.
      {"1.99999999999999999999k", 2047},
      {"0", std::nullopt},
      {"0k", std::nullopt},
      {"1023", std::nullopt},
      {"-1m", std::nullopt},
      {"+1m", std::nullopt},
      {"", std::nullopt},
      {"k", std::nullopt},
      {".5m", std::nullopt},
      {"1.m", std::nullopt},
      {"1.5.5m", std::nullopt},
      {"1kb", std::nullopt},
      {"1kk", std::nullopt},
      {"1t", std::nullopt},
      {"1 k", std::nullopt},
      {" 1k", std::nullopt},
      {"1e6", std::nullopt},
      {"0x400", std::nullopt},
      {"1025g", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"9223372036854775807k", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseRate(c.text), c.bytes) << '"' << c.text << '"';
  }
}

TEST(LimitRate, NonsenseIsAUsageError) {
  for (const char* rate : {"0", "-5k", "fast", "1.5.5m", "1kb", "99999999999999999999g"}) {
    SCOPED_TRACE(rate);
    const CliResult download =
        RunCli({"download", "--limit-rate", rate, "http://127.0.0.1:1/a", "f"});
    EXPECT_EQ(download.exitCode, 2) << download.err;
    EXPECT_NE(download.err.find("quorvane-cli: --limit-rate: "), std::string::npos) << download.err;
    EXPECT_NE(download.err.find("Usage: quorvane-cli download"), std::string::npos) << download.err;
    const CliResult get = RunCli({"get", "--limit-rate", rate, "https://pan.baidu.com/s/1x"});
    EXPECT_EQ(get.exitCode, 2) << get.err;
    EXPECT_NE(get.err.find("quorvane-cli: --limit-rate: "), std::string::npos) << get.err;
  }
}

// Over one connection and over several, the download keeps to the rate: it takes about the
// file's size over the rate longer than the same download unlimited (which bears the same
// start-up and the same load of the machine), and comes whole.
TEST(LimitRate, ADownloadFromNginxKeepsToTheRate) {
  const std::string folder = MakeTempFolder("quorvane-cli-limit-rate");
  ASSERT_FALSE(folder.empty());
  std::filesystem::create_directories(folder + "/www");
  constexpr std::int64_t kRate = 256 * 1024;
  const std::string remote = Pattern(static_cast<std::size_t>(kRate * 2));
  WriteWholeFile(folder + "/www/data.bin", remote);
  NginxFixture nginx(folder + "/www");
  ASSERT_TRUE(nginx.ready()) << nginx.ErrorLog();
  const std::string target = folder + "/target.bin";
  // Seconds the download takes with `limit` ("" for none).
  const auto timed = [&](const std::string& connections, const std::string& limit) {
    std::filesystem::remove(target);
    std::vector<std::string> args = {"download",      "-q",       "--chunk-kb", "64",
                                     "--connections", connections};
    if (!limit.empty()) args.insert(args.end(), {"--limit-rate", limit});
    args.insert(args.end(), {nginx.Url("data.bin"), target});
    const auto start = std::chrono::steady_clock::now();
    const CliResult result = RunCli(args, std::chrono::seconds(20));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadWholeFile(target), remote);
    return seconds;
  };
  for (const char* connections : {"1", "4"}) {
    SCOPED_TRACE(connections);
    const double unlimited = timed(connections, "");
    const double limited = timed(connections, "256k");
    // A busy machine only ever slows a run down: more room above than below.
    EXPECT_GT(limited - unlimited, 2.0 * 0.75);
    EXPECT_LT(limited - unlimited, 2.0 * 1.5);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quorvane::test
