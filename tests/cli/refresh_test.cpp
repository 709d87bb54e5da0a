// `get` through addresses that stop working: the stand-in service serves the share itself and
// hands out a new address at every resolve, each of which expires.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_process.h"
#include "support/child_process.h"
#include "support/stand_in_resolver.h"
#include "support/whole_file.h"

namespace quorvane::test {
namespace {

const std::string kShare = "https://pan.baidu.com/s/";

class Refresh : public ::testing::Test {
 protected:
  Refresh() {
    WriteWholeFile(folder_ + "/share.bin", data_);
    std::filesystem::create_directories(dir_);
  }
  ~Refresh() override {
    resolver_.reset();
    std::filesystem::remove_all(folder_);
  }

  void StartService(StandInResolver::Options options) {
    options.sampleFile = folder_ + "/share.bin";
    resolver_ = std::make_unique<StandInResolver>(options);
    ASSERT_TRUE(resolver_->started());
  }

  CliResult Get(const std::string& code, std::vector<std::string> flags = {}) {
    std::vector<std::string> args = {"get",   "--json", "--resolver", resolver_->base(),
                                     "--dir", dir_};
    args.insert(args.end(), flags.begin(), flags.end());
    args.push_back(kShare + code);
    return RunCli(args);
  }

  // The download's file holds the share's first bytes, and not all of them.
  void ExpectAPrefixKept() const {
    const std::string kept = ReadWholeFile(dir_ + "/share.bin");
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), data_.size());
    EXPECT_TRUE(data_.compare(0, kept.size(), kept) == 0);
  }

  const std::string folder_ = MakeTempFolder("quorvane-cli-refresh");
  const std::string dir_ = folder_ + "/out";
  const std::string data_ = Pattern(24 * 1000 * 1000 + 7);
  std::unique_ptr<StandInResolver> resolver_;
};

nlohmann::json Summary(const CliResult& result) {
  return nlohmann::json::parse(result.out, nullptr, false);
}

// However the address expires, and over one connection or four, the share arrives byte for
// byte; the summary counts the refreshes and names the last address.
TEST_F(Refresh, ExpiringAddressesAreRefreshedToTheLastByte) {
  const struct {
    const char* name;
    StandInResolver::Options service;
    std::vector<std::string> flags;
  } cases[] = {
      {"after 4 MB, 403, one connection", {.expireAfterBytes = 4000000}, {}},
      {"after 4 MB, a page, one connection",
       {.expireAfterBytes = 4000000, .expiredAnswer = "page"},
       {}},
      // Four connections ask for their ranges at once, so only an address spent by the first
      // range, which goes alone, is sure to expire under them.
      {"after 64 KiB, 410, four connections",
       {.expireAfterBytes = 65536, .expiredAnswer = "410"},
       {"--connections", "4"}},
      {"after 1 s, 404, one connection",
       {.expireAfterSeconds = 1, .expiredAnswer = "404"},
       {"--limit-rate", "8m"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ + "/share.bin");
    StartService(c.service);

    const CliResult result = Get("test-expiring", c.flags);

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(ReadWholeFile(dir_ + "/share.bin") == data_);
    const nlohmann::json summary = Summary(result);
    ASSERT_TRUE(summary.is_object()) << result.out;
    EXPECT_EQ(summary.at("md5_verdict"), "match");
    const int refreshes = summary.at("refreshes");
    EXPECT_GE(refreshes, 1);
    EXPECT_TRUE(summary.at("address").get<std::string>().find(
                    "/files/" + std::to_string(refreshes + 1) + "/") != std::string::npos)
        << summary.at("address");
    EXPECT_NE(result.err.find("the download address stopped working"), std::string::npos);
  }
}

// A refresh that does not end in a new address for the same file ends the download with its
// own outcome, and the file keeps what came before; so does an expired address with
// --no-refresh.
TEST_F(Refresh, WithoutANewAddressForTheSameFileTheDownloadEndsKeepingItsBytes) {
  const struct {
    const char* name;
    const char* code;
    std::vector<std::string> flags;
    int exitCode;
    const char* outcome;
    const char* message;
  } cases[] = {
      {"another size",
       "test-expiring-resized",
       {},
       6,
       "share_changed",
       "the share link now gives another file"},
      {"service down",
       "test-expiring-then-down",
       {"--retries", "2"},
       4,
       "reply_broken",
       "retrying in 2 s (try 2 of 2)"},
      {"--no-refresh", "test-expiring", {"--no-refresh"}, 5, "http_error", "Forbidden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ + "/share.bin");
    StartService({.expireAfterBytes = 4000000});

    const CliResult result = Get(c.code, c.flags);

    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    const nlohmann::json summary = Summary(result);
    ASSERT_TRUE(summary.is_object()) << result.out;
    EXPECT_EQ(summary.at("outcome"), c.outcome);
    EXPECT_EQ(summary.at("refreshes"), 0);
    ExpectAPrefixKept();
  }
}

}  // namespace
}  // namespace quorvane::test
