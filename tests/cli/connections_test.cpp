// quorvane-cli download with several connections: ranges side by side, appended in order.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_process.h"
#include "support/nginx_fixture.h"
#include "support/stand_in_resolver.h"
#include "support/test_http_server.h"

namespace quorvane::test {
namespace {

constexpr std::size_t kRange = 4096;
const std::string kRefusedNotice =
    "quorvane-cli: the server refused some connections; carrying on with the others\n";

// The connection numbers of nginx's access log lines.
std::set<std::string> ConnectionsIn(const std::vector<std::string>& log) {
  std::set<std::string> connections;
  for (const std::string& line : log) {
    connections.insert(line.substr(0, line.find(' ')));
  }
  return connections;
}

class SeveralConnections : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.empty());
    std::filesystem::create_directories(folder_ + "/www");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Target() const { return folder_ + "/target.bin"; }

  const std::string folder_ = MakeTempFolder("quorvane-cli-connections");
};

TEST_F(SeveralConnections, FetchFromNginxByteForByteAndContinueAPartialFile) {
  const std::string remote = Pattern(300 * 1024 + 77);
  WriteWholeFile(folder_ + "/www/data.bin", remote);
  NginxFixture nginx(folder_ + "/www");
  ASSERT_TRUE(nginx.ready()) << nginx.ErrorLog();
  // Nothing yet, a length that is no multiple of the range, one byte short, all of it.
  for (const std::size_t present :
       {std::size_t{0}, std::size_t{12345}, remote.size() - 1, remote.size()}) {
    SCOPED_TRACE(present);
    WriteWholeFile(Target(), remote.substr(0, present));

    const CliResult result = RunCli(
        {"download", "--connections", "4", "--chunk-kb", "4", nginx.Url("data.bin"), Target()});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "Download complete\n");
    EXPECT_TRUE(ReadWholeFile(Target()) == remote);
  }
  // The ranges really went over several connections.
  EXPECT_GE(ConnectionsIn(nginx.AccessLogLines()).size(), 4u);
}

// `get` passes the count on, and the finished file is checked against the resolved MD5.
TEST_F(SeveralConnections, GetDownloadsTheResolvedFileAndChecksItsMd5) {
  const std::string remote = Pattern(100 * 1024 + 3);
  WriteWholeFile(folder_ + "/www/sample.bin", remote);
  NginxFixture nginx(folder_ + "/www");
  ASSERT_TRUE(nginx.ready()) << nginx.ErrorLog();
  StandInResolver resolver(StandInResolver::Options{.downloadBase = nginx.Url(""),
                                                    .sampleFile = folder_ + "/www/sample.bin"});
  ASSERT_TRUE(resolver.started());

  const CliResult result = RunCli({"get", "--connections", "3", "--resolver", resolver.base(),
                                   "--dir", folder_, "https://pan.baidu.com/s/1qYsAmpL"});

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("\nDownload complete\nMD5 check passed: "), std::string::npos)
      << result.err;
  EXPECT_TRUE(ReadWholeFile(folder_ + "/sample.bin") == remote);
}

// A file-size limit makes a write fail: the ranges waiting beside the file reach it at the fifth
// range's place. The transfer ends there, the file a prefix of whole ranges, four at most: which
// of those were in when the write failed depends on the connections' timing.
TEST_F(SeveralConnections, AWriteThatFailsEndsWithThePrefixKept) {
  const std::string remote = Pattern(64 * 1024 + 1);
  WriteWholeFile(folder_ + "/www/data.bin", remote);
  NginxFixture nginx(folder_ + "/www");
  ASSERT_TRUE(nginx.ready()) << nginx.ErrorLog();

  // bash counts the limit in KiB; the signal is ignored so that the write itself fails.
  CliProcess cli(
      {"download", "--connections", "4", "--chunk-kb", "4", nginx.Url("data.bin"), Target()},
      {"bash", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$@\"", "limited"});
  const CliResult result = cli.Wait();

  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.err, "Cannot write to the local file\n" + Target() + ": File too large\n");
  const std::string kept = ReadWholeFile(Target());
  EXPECT_LE(kept.size(), 4 * kRange);
  EXPECT_EQ(kept.size() % kRange, 0u);
  EXPECT_TRUE(kept == remote.substr(0, kept.size()));
}

// The remote file as 206 replies of the scriptable server, one per range the download asks for,
// each usable again.
class ScriptedRanges : public SeveralConnections {
 protected:
  static constexpr std::size_t kSize = 10 * kRange + 123;

  TestHttpServer::Reply Range(std::size_t index) const {
    const std::size_t first = index * kRange;
    const std::size_t last = std::min(first + kRange, kSize) - 1;
    const std::string range = std::to_string(first) + "-" + std::to_string(last);
    return {.range = "bytes=" + range,
            .repeat = true,
            .status = 206,
            .reason = "Partial Content",
            .headers = {{"Content-Range", "bytes " + range + "/" + std::to_string(kSize)}},
            .body = remote_.substr(first, last - first + 1)};
  }

  // `special` first, so that it wins over the plain ranges.
  void Script(std::vector<TestHttpServer::Reply> special) {
    for (std::size_t i = 0; i * kRange < kSize; ++i) {
      special.push_back(Range(i));
    }
    server_.Script(special);
  }

  // Without retries: a refused connection is given up at once.
  CliResult Download() {
    return RunCli({"download", "--connections", "4", "--chunk-kb", "4", "--retries", "0",
                   server_.Url("/f"), Target()});
  }

  const std::string remote_ = Pattern(kSize);
  TestHttpServer server_;
};

TEST_F(ScriptedRanges, RepliesOutOfOrderSlowOrRefusedStillMakeTheFile) {
  ASSERT_TRUE(server_.started());
  const auto later = [&](std::size_t index, int delayMs) {
    TestHttpServer::Reply reply = Range(index);
    reply.delayMs = delayMs;
    return reply;
  };
  const auto slowly = [&](std::size_t index) {
    TestHttpServer::Reply reply = Range(index);
    reply.chunkSize = 256;
    reply.chunkDelayMs = 20;
    return reply;
  };
  const struct {
    std::string name;
    std::vector<TestHttpServer::Reply> special;
    std::string err;
  } cases[] = {
      {"out of order",
       {later(1, 600), later(2, 400), later(3, 200), later(6, 300)},
       "Download complete\n"},
      {"slow on one connection", {slowly(1), slowly(5)}, "Download complete\n"},
      {"503 on the second connection",
       {{.connection = 2, .repeat = true, .status = 503, .reason = "Service Unavailable"}},
       kRefusedNotice + "Download complete\n"},
      {"429 on the second and third",
       {{.connection = 2, .repeat = true, .status = 429, .reason = "Too Many Requests"},
        {.connection = 3, .repeat = true, .status = 429, .reason = "Too Many Requests"}},
       kRefusedNotice + "Download complete\n"},
      {"the whole file to the second connection",
       {{.connection = 2, .repeat = true, .body = remote_}},
       kRefusedNotice + "Download complete\n"},
      {"the second connection closed at once",
       {{.connection = 2, .repeat = true, .dropAfterBytes = 0}},
       kRefusedNotice + "Download complete\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Target());
    Script(c.special);

    const CliResult result = Download();

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(ReadWholeFile(Target()) == remote_);
  }
}

// A reply that fails a check on any connection ends the transfer; the file keeps the ranges
// before it and nothing after.
TEST_F(ScriptedRanges, AReplyThatFailsACheckEndsWithThePrefixKept) {
  ASSERT_TRUE(server_.started());
  const auto withContentRange = [&](std::size_t index, const std::string& value) {
    TestHttpServer::Reply reply = Range(index);
    reply.headers = {{"Content-Range", value}};
    // The ranges before it are in before it is answered.
    reply.delayMs = 300;
    return reply;
  };
  const std::string total = "/" + std::to_string(kSize);
  const struct {
    std::string name;
    TestHttpServer::Reply reply;
    int exitCode;
    std::string err;
  } cases[] = {
      {"starts elsewhere", withContentRange(3, "bytes 0-4095" + total), 6,
       "The server sent another byte range than the one asked for\n"},
      {"another total", withContentRange(3, "bytes 12288-16383/99999"), 6,
       "The file's length on the server has changed\n"},
      {"no total", withContentRange(3, "bytes 12288-16383/*"), 5, "The file's length is unknown\n"},
      {"not found on one connection",
       {.range = "bytes=12288-16383", .status = 404, .reason = "Not Found", .delayMs = 300},
       5,
       "Not Found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Target());
    Script({c.reply});

    const CliResult result = Download();

    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(ReadWholeFile(Target()) == remote_.substr(0, 3 * kRange));
  }
}

TEST_F(ScriptedRanges, TheLastConnectionsRefusalEndsTheTransfer) {
  ASSERT_TRUE(server_.started());
  // The first connection fetches the first range, then every connection is refused.
  Script({Range(0), {.repeat = true, .status = 503, .reason = "Service Unavailable"}});

  const CliResult result = Download();

  EXPECT_EQ(result.exitCode, 5);
  EXPECT_EQ(result.err, kRefusedNotice + "Service Unavailable\n");
  EXPECT_TRUE(ReadWholeFile(Target()) == remote_.substr(0, kRange));
}

// While one range is held up, the others wait beside the file: with four connections, none asks
// for a range nine ranges or more past the end of the file. Ctrl-C then stops at once, keeping
// the prefix.
TEST_F(ScriptedRanges, AHeldUpRangeBoundsTheRangesAskedForAndCtrlCStopsAtOnce) {
  ASSERT_TRUE(server_.started());
  TestHttpServer::Reply held = Range(1);
  held.delayMs = 60000;
  Script({held});

  CliProcess cli(
      {"download", "--connections", "4", "--chunk-kb", "4", server_.Url("/f"), Target()});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Ranges 0 to 9: the first alone, then 1 to 9 as the connections come free.
  while (server_.Requests().size() < 10 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(server_.Requests().size(), 10u);
  EXPECT_EQ(FileSize(Target()), static_cast<long long>(kRange));

  cli.Signal(SIGINT);
  // Long before the held range would come.
  const CliResult stopped = cli.Wait(std::chrono::seconds(15));

  EXPECT_EQ(stopped.exitCode, 130);
  EXPECT_EQ(stopped.err, "Download stopped by the user\n");
  EXPECT_TRUE(ReadWholeFile(Target()) == remote_.substr(0, kRange));
}

// Killed at random moments, run again each time: the file is always a prefix of the remote
// file, and in the end the remote file itself.
TEST_F(SeveralConnections, KilledAtRandomMomentsThenRunAgainEndsIdentical) {
  const std::string remote = Pattern(24 * 1024 * 1024 + 5);
  WriteWholeFile(folder_ + "/www/data.bin", remote);
  NginxFixture nginx(folder_ + "/www");
  ASSERT_TRUE(nginx.ready()) << nginx.ErrorLog();
  const std::vector<std::string> args = {"download", "--connections",       "8",     "--chunk-kb",
                                         "64",       nginx.Url("data.bin"), Target()};
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> moment(5, 120);
  for (int kill = 0; kill < 6; ++kill) {
    const int afterMs = moment(random);
    SCOPED_TRACE(afterMs);
    CliProcess cli(args);
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    cli.Signal(SIGKILL);
    const int exitCode = cli.Wait().exitCode;
    ASSERT_TRUE(exitCode == 128 + SIGKILL || exitCode == 0) << exitCode;
    const std::string kept = ReadWholeFile(Target());
    ASSERT_TRUE(kept == remote.substr(0, kept.size())) << kept.size();
  }

  const CliResult again = RunCli(args);

  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(ReadWholeFile(Target()) == remote);
}

}  // namespace
}  // namespace quorvane::test
