// quorvane-cli download over a bad link: connections cut part-way, 503s, a stalled reply, a
// file that changes on the server while the download retries.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_process.h"
#include "support/stand_in_resolver.h"
#include "support/test_http_server.h"

namespace quorvane::test {
namespace {

constexpr std::size_t kLongRange = 255 * 1024;  // --chunk-kb 255

std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The first byte the request's Range header asks for; -1 without one.
long long FirstByteAsked(const std::string& request) {
  const std::string key = "\r\nRange: bytes=";
  const std::size_t at = request.find(key);
  return at == std::string::npos ? -1 : std::stoll(request.substr(at + key.size()));
}

class Retries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.empty());
    ASSERT_TRUE(server_.started());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Writes `bytes` as a file the server can serve; gives its path.
  std::string Remote(const std::string& name, const std::string& bytes) const {
    const std::string path = folder_ + "/" + name;
    WriteWholeFile(path, bytes);
    return path;
  }

  std::string Target() const { return folder_ + "/target.bin"; }

  const std::string folder_ = MakeTempFolder("quorvane-cli-retries");
  TestHttpServer server_;
};

// Every connection is cut before a range can end, so only a download that keeps what each cut
// reply brought gets anywhere; it then asks for the rest on a new connection.
TEST_F(Retries, ConnectionsCutPartWayStillMakeTheFileByteForByte) {
  const std::string remote = Pattern(3 * 1024 * 1024 + 77);
  const std::string path = Remote("data.bin", remote);
  const struct {
    std::vector<std::string> options;
    long long cut;  // smaller than every range
  } cases[] = {
      {{"--chunk-kb", "255"}, 200000},
      // What is left after the short first range, shared evenly: about 770 KB each.
      {{"--connections", "4"}, 700000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.front() + " " + c.options.back());
    std::filesystem::remove(Target());
    server_.Script({{.repeat = true, .file = path, .cutAfterBodyBytes = c.cut}});
    std::vector<std::string> args = {"download"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {server_.Url("/data.bin"), Target()});

    const CliResult result = RunCli(args);

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.err.ends_with("Download complete\n")) << result.err;
    EXPECT_TRUE(ReadWholeFile(Target()) == remote);
  }

  // Without retries a cut ends the download as a network failure, the file a prefix.
  std::filesystem::remove(Target());
  server_.Script({{.repeat = true, .file = path, .cutAfterBodyBytes = 200000}});
  const CliResult once = RunCli(
      {"download", "--retries", "0", "--chunk-kb", "255", server_.Url("/data.bin"), Target()});
  EXPECT_EQ(once.exitCode, 4) << once.err;
  const std::string kept = ReadWholeFile(Target());
  EXPECT_TRUE(kept.size() < remote.size() && kept == remote.substr(0, kept.size()));
}

// Three 503s in a row, then the file: each refusal is retried after a pause and said on
// stderr, nothing of a refusal lands in the file, and `get --json` counts the retries.
TEST_F(Retries, ThreeRefusalsThenTheFile) {
  const std::string remote = Pattern(50 * 1024 + 5);
  const std::string path = Remote("data.bin", remote);
  const auto script = [&] {
    const TestHttpServer::Reply busy{
        .status = 503, .reason = "Service Unavailable", .body = "busy, try later"};
    server_.Script({busy, busy, busy, {.repeat = true, .file = path}});
  };
  script();

  const CliResult download = RunCli({"download", server_.Url("/data.bin"), Target()});

  EXPECT_EQ(download.exitCode, 0) << download.err;
  EXPECT_EQ(LineCount(download.err), 4u) << download.err;
  EXPECT_TRUE(download.err.ends_with("\nDownload complete\n")) << download.err;
  EXPECT_TRUE(ReadWholeFile(Target()) == remote);
  // The same first range, four times.
  const std::vector<std::string> requests = server_.Requests();
  ASSERT_GE(requests.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(FirstByteAsked(requests[i]), 0) << requests[i];

  StandInResolver resolver(
      StandInResolver::Options{.downloadBase = server_.Url("/"), .sampleFile = path});
  ASSERT_TRUE(resolver.started());
  script();

  const CliResult get = RunCli({"get", "--json", "--resolver", resolver.base(), "--dir",
                                folder_ + "/got", "https://pan.baidu.com/s/1qYsAmpL"});

  EXPECT_EQ(get.exitCode, 0) << get.err;
  const nlohmann::json summary = nlohmann::json::parse(get.out, nullptr, false);
  ASSERT_TRUE(summary.is_object()) << get.out;
  EXPECT_EQ(summary.value("outcome", ""), "complete") << get.out;
  EXPECT_EQ(summary.value("retries", -1), 3) << get.out;
  EXPECT_TRUE(ReadWholeFile(folder_ + "/got/data.bin") == remote);
}

// A reply that stops for 40 s in the middle of its body, with a stall limit of 2 s: the request
// is given up long before the server would go on, the bytes it did bring are kept, and only the
// rest is asked for again.
TEST_F(Retries, AStallIsGivenUpAndTheRestAskedFor) {
  const std::string remote = Pattern(600 * 1024 + 9);
  const std::string path = Remote("data.bin", remote);
  server_.Script({{.connection = 1, .stallAfterBytes = 100000, .stallMs = 40000, .file = path},
                  {.repeat = true, .file = path}});

  const CliResult result = RunCli(
      {"download", "--stall-timeout", "2", "--chunk-kb", "255", server_.Url("/data.bin"), Target()},
      std::chrono::seconds(30));

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(result.err.ends_with("Download complete\n")) << result.err;
  EXPECT_TRUE(ReadWholeFile(Target()) == remote);
  const std::vector<std::string> requests = server_.Requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(FirstByteAsked(requests[0]), 0);
  const long long resumedAt = FirstByteAsked(requests[1]);
  EXPECT_GT(resumedAt, 0) << requests[1];
  EXPECT_LT(resumedAt, static_cast<long long>(kLongRange)) << requests[1];
}

// The file on the server grows while the download retries a cut connection: the total no longer
// fits, which ends the download as an integrity failure with the proven bytes kept.
TEST_F(Retries, ATotalThatChangesBetweenRetriesEndsAsAnIntegrityFailure) {
  const std::string remote = Pattern(300000);
  const std::string before = Remote("before.bin", remote);
  const std::string after = Remote("after.bin", remote + Pattern(5000));
  server_.Script({{.connection = 1, .file = before, .cutAfterBodyBytes = 100000},
                  {.status = 503, .reason = "Service Unavailable"},
                  {.repeat = true, .file = after}});

  const CliResult result =
      RunCli({"download", "--chunk-kb", "255", server_.Url("/data.bin"), Target()});

  EXPECT_EQ(result.exitCode, 6) << result.err;
  EXPECT_TRUE(result.err.ends_with("The file's length on the server has changed\n")) << result.err;
  EXPECT_TRUE(ReadWholeFile(Target()) == remote.substr(0, 100000));
}

}  // namespace
}  // namespace quorvane::test
