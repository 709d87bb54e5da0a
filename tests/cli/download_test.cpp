#include <signal.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "cli_process.h"
#include "support/nginx_fixture.h"
#include "support/test_http_server.h"

namespace quorvane::test {
namespace {

// Waits until the running download has appended at least `bytes`, and `settle` more, then
// sends the signal.
void SignalAfter(CliProcess& cli, const std::string& path, long long bytes, int signalNumber,
                 std::chrono::milliseconds settle = std::chrono::milliseconds(0)) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (FileSize(path) < bytes && cli.Running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(FileSize(path), bytes);
  std::this_thread::sleep_for(settle);
  cli.Signal(signalNumber);
}

// nginx serving one generated file at /data.bin, at /no-ranges/data.bin without ranges, and at
// /slow/data.bin at 4 KB a second (a range of 8 KB takes over a second), so that a transfer is
// surely interrupted part-way.
class DownloadCommand : public ::testing::Test {
 protected:
  static constexpr std::size_t kSize = 300 * 1024 + 77;

  void SetUp() override {
    ASSERT_FALSE(folder_.empty());
    std::filesystem::create_directories(folder_ + "/www");
    WriteWholeFile(folder_ + "/www/data.bin", data_);
    nginx_ = std::make_unique<NginxFixture>(
        folder_ + "/www",
        std::vector<std::string>{"location /slow/ { alias " + folder_ + "/www/; limit_rate 4k; }"});
    ASSERT_TRUE(nginx_->ready()) << nginx_->ErrorLog();
  }

  void TearDown() override {
    nginx_.reset();
    std::filesystem::remove_all(folder_);
  }

  std::string Target() const { return folder_ + "/target.bin"; }

  const std::string folder_ = MakeTempFolder("quorvane-cli-download");
  const std::string data_ = Pattern(kSize);
  std::unique_ptr<NginxFixture> nginx_;
};

TEST_F(DownloadCommand, CompletesANewAPartialOrAFinishedFile) {
  for (std::size_t present : {std::size_t{0}, std::size_t{12345}, kSize}) {
    SCOPED_TRACE(present);
    WriteWholeFile(Target(), data_.substr(0, present));

    const CliResult result = RunCli({"download", nginx_->Url("data.bin"), Target()});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Not a terminal: no progress line, only the outcome, which is a report and not data.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Download complete\n");
    EXPECT_TRUE(ReadWholeFile(Target()) == data_);
  }
}

TEST_F(DownloadCommand, AsksForRangesOfTheChosenSize) {
  const std::pair<const char*, const char*> cases[] = {
      {nullptr, "\"bytes=0-261119\""},
      {"0", "\"bytes=0-4095\""},
      {"20", "\"bytes=0-20479\""},  // the window's range
  };
  for (const auto& [kilobytes, firstRange] : cases) {
    SCOPED_TRACE(kilobytes ? kilobytes : "default");
    std::filesystem::remove(Target());
    const std::size_t earlierRequests = nginx_->AccessLogLines().size();
    std::vector<std::string> args = {"download", "--referrer", "http://r.example/",
                                     nginx_->Url("data.bin"), Target()};
    if (kilobytes) {
      args.insert(args.begin() + 1, {"--chunk-kb", kilobytes});
    }

    const CliResult result = RunCli(args);

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(ReadWholeFile(Target()) == data_);
    // nginx logs a request only after its reply has gone out, so wait for the line; each case
    // asks for a different first range, so a late line of the previous case cannot match.
    const std::vector<std::string> log = nginx_->AccessLogLines(earlierRequests + 1);
    ASSERT_GT(log.size(), earlierRequests);
    const bool asked = std::any_of(
        log.begin() + static_cast<std::ptrdiff_t>(earlierRequests), log.end(),
        [&](const std::string& line) { return line.find(firstRange) != std::string::npos; });
    EXPECT_TRUE(asked) << "no request for " << firstRange;
  }
}

// A FILE the user named that is not the start of the remote file is refused, untouched.
TEST_F(DownloadCommand, RefusesAFileThatIsNotTheStartOfTheRemoteOne) {
  std::string foreign = data_.substr(0, 5000);
  foreign.back() = static_cast<char>(foreign.back() ^ 1);
  WriteWholeFile(Target(), foreign);

  const CliResult result = RunCli({"download", nginx_->Url("data.bin"), Target()});

  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.err, Target() +
                            " is already there and is not the start of this download; it is left "
                            "as it was\n");
  EXPECT_TRUE(ReadWholeFile(Target()) == foreign);
}

// A server without ranges fills a new file in one reply, saying that it cannot be resumed; a
// partial file it cannot continue stays as it was.
TEST_F(DownloadCommand, AServerWithoutRangesFillsOnlyANewFile) {
  std::filesystem::remove(Target());
  const CliResult fresh = RunCli({"download", nginx_->Url("no-ranges/data.bin"), Target()});

  EXPECT_EQ(fresh.exitCode, 0) << fresh.err;
  EXPECT_EQ(fresh.err,
            "quorvane-cli: the server sends no byte ranges; the file comes in one piece, and "
            "cannot be resumed if that is interrupted\nDownload complete\n");
  EXPECT_TRUE(ReadWholeFile(Target()) == data_);

  WriteWholeFile(Target(), data_.substr(0, 1000));
  const CliResult partial = RunCli({"download", nginx_->Url("no-ranges/data.bin"), Target()});

  EXPECT_EQ(partial.exitCode, 5);
  EXPECT_EQ(partial.err, "The server does not support resuming (no byte ranges)\n");
  EXPECT_TRUE(ReadWholeFile(Target()) == data_.substr(0, 1000));
}

TEST_F(DownloadCommand, FailuresEndWithTheOutcomeAndTheExitCodeOfTheirCause) {
  struct Case {
    std::string url;
    std::string target;
    int exitCode;
    std::string err;
  };
  const Case cases[] = {
      {nginx_->Url("missing.bin"), Target(), 5, "Not Found\n"},
      // A local file's failure names the file and the system's reason after the outcome.
      {nginx_->Url("data.bin"), folder_ + "/no-such-folder/target.bin", 3,
       "Cannot open the local file\n" + folder_ +
           "/no-such-folder/target.bin: No such file or directory\n"},
      {nginx_->Url("data.bin"), folder_, 3,
       "Cannot open the local file\n" + folder_ + ": Is a directory\n"},
      // Requests that never reach a server say why.
      {"http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/data.bin", Target(), 4,
       "Cannot connect to the server\n"},
      {"http://quorvane-test.invalid/data.bin", Target(), 4, "Cannot resolve the server's name\n"},
      {"ftp://127.0.0.1/data.bin", Target(), 1,
       "The download address is not an http or https address\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The quiet option silences everything but errors, and these are errors.
    for (const bool quiet : {false, true}) {
      std::vector<std::string> args = {"download", c.url, c.target};
      if (quiet) {
        args.push_back("-q");
      }
      const CliResult result = RunCli(args);

      EXPECT_EQ(result.exitCode, c.exitCode);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, c.err);
    }
    // The file each one created got nothing and is gone again.
    EXPECT_FALSE(std::filesystem::exists(Target()));
  }
  // A file that was there is left exactly as it was.
  WriteWholeFile(Target(), data_.substr(0, 1000));
  const CliResult refused = RunCli(
      {"download", "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/d", Target()});
  EXPECT_EQ(refused.exitCode, 4);
  EXPECT_TRUE(ReadWholeFile(Target()) == data_.substr(0, 1000));
}

// FILE is the user's own choice, so a link is followed.
TEST_F(DownloadCommand, WritesThroughALinkTheUserNames) {
  const std::string real = folder_ + "/real.bin";
  WriteWholeFile(real, data_.substr(0, 5000));
  std::filesystem::create_symlink(real, Target());

  const CliResult result = RunCli({"download", nginx_->Url("data.bin"), Target()});

  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_TRUE(std::filesystem::is_symlink(Target()));
  EXPECT_TRUE(ReadWholeFile(real) == data_);
}

// FILE in any characters; a folder that is a file fails with the local-file outcome. Nothing
// lands anywhere else.
TEST_F(DownloadCommand, WritesTheFileNamedInAnyCharacters) {
  std::filesystem::create_directories(folder_ + "/Łukasz Ørsted");
  WriteWholeFile(folder_ + "/blocker", "not a folder");
  const struct {
    const char* file;  // under the test's folder
    int exitCode;
  } cases[] = {
      {"Łukasz Ørsted/한국어.bin", 0},
      {"naïve 😀.bin", 0},
      {"blocker/a.bin", 3},
  };
  std::set<std::string> expected = {"blocker"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string target = folder_ + "/" + c.file;

    const CliResult result = RunCli({"download", nginx_->Url("data.bin"), target});

    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    if (c.exitCode == 0) {
      EXPECT_TRUE(ReadWholeFile(target) == data_);
      expected.insert(c.file);
    } else {
      EXPECT_NE(result.err.find(target + ": "), std::string::npos) << result.err;
    }
  }
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
    const std::string relative = entry.path().lexically_relative(folder_).generic_string();
    if (entry.is_regular_file() && relative.rfind("www/", 0) != 0) found.insert(relative);
  }
  EXPECT_EQ(found, expected);
  EXPECT_EQ(ReadWholeFile(folder_ + "/blocker"), "not a folder");
}

TEST_F(DownloadCommand, KilledPartWayThenRunAgainEndsIdentical) {
  {
    CliProcess cli({"download", "--chunk-kb", "8", nginx_->Url("slow/data.bin"), Target()});
    SignalAfter(cli, Target(), 8192, SIGKILL);
    EXPECT_EQ(cli.Wait().exitCode, 128 + SIGKILL);
  }
  const long long kept = FileSize(Target());
  ASSERT_LT(kept, static_cast<long long>(kSize));
  EXPECT_TRUE(ReadWholeFile(Target()) == data_.substr(0, kept));

  const CliResult again = RunCli({"download", nginx_->Url("data.bin"), Target()});

  EXPECT_EQ(again.exitCode, 0) << again.out;
  EXPECT_TRUE(ReadWholeFile(Target()) == data_);
}

TEST_F(DownloadCommand, CtrlCStopsAfterARangeKeepsTheBytesAndExits130) {
  CliProcess cli({"download", "--chunk-kb", "8", nginx_->Url("slow/data.bin"), Target()});
  // The first range is in; the second is on its way when Ctrl-C comes, and is still kept.
  SignalAfter(cli, Target(), 8192, SIGINT, std::chrono::milliseconds(200));
  const CliResult stopped = cli.Wait(std::chrono::seconds(20));

  EXPECT_EQ(stopped.exitCode, 130);
  EXPECT_EQ(stopped.err, "Download stopped by the user\n");
  const long long kept = FileSize(Target());
  EXPECT_EQ(kept, 2 * 8192);
  EXPECT_TRUE(ReadWholeFile(Target()) == data_.substr(0, kept));

  const CliResult again = RunCli({"download", nginx_->Url("data.bin"), Target()});

  EXPECT_EQ(again.exitCode, 0);
  EXPECT_TRUE(ReadWholeFile(Target()) == data_);
}

TEST_F(DownloadCommand, OnATerminalShowsOneProgressLineThenTheOutcome) {
  const CliResult result = RunCliOnTerminal({"download", nginx_->Url("data.bin"), Target()});

  EXPECT_EQ(result.exitCode, 0);
  // The terminal turns each line feed into CR LF.
  EXPECT_EQ(result.out.rfind("\r", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("300.1 KiB / 300.1 KiB  100%"), std::string::npos) << result.out;
  const std::string ending = " left\x1b[K\r\nDownload complete\r\n";
  ASSERT_GE(result.out.size(), ending.size());
  EXPECT_EQ(result.out.substr(result.out.size() - ending.size()), ending) << result.out;
  EXPECT_TRUE(ReadWholeFile(Target()) == data_);
}

// stdout goes elsewhere, as with `> log`: the progress line and the outcome still reach the
// terminal, because they are written to stderr; quiet leaves the terminal empty.
TEST_F(DownloadCommand, OnATerminalTheProgressLineGoesToStderrAndQuietSilencesIt) {
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet);
    std::filesystem::remove(Target());
    std::vector<std::string> args = {"download", nginx_->Url("data.bin"), "-o", Target()};
    if (quiet) {
      args.insert(args.begin(), "--quiet");
    }

    const CliResult result = RunCliWithStderrOnTerminal(args);

    EXPECT_EQ(result.exitCode, 0);
    if (quiet) {
      EXPECT_EQ(result.out, "");
    } else {
      EXPECT_NE(result.out.find("300.1 KiB / 300.1 KiB  100%"), std::string::npos) << result.out;
      EXPECT_TRUE(result.out.ends_with(" left\x1b[K\r\nDownload complete\r\n")) << result.out;
    }
    EXPECT_TRUE(ReadWholeFile(Target()) == data_);
  }
}

// Replies that would end in "下载完毕" over a file that is not the remote one: the file keeps
// only what provably belongs to it.
TEST(DownloadCommandHostile, NoCompletionWithoutAStableStatedTotal) {
  TestHttpServer server;
  ASSERT_TRUE(server.started());
  const std::string folder = MakeTempFolder("quorvane-cli-hostile");
  const std::string target = folder + "/target.bin";
  const std::string remote = Pattern(10000);
  const auto range = [&](int first, int last, int total) {
    return TestHttpServer::Reply{
        .status = 206,
        .reason = "Partial Content",
        .headers = {{"Content-Range", "bytes " + std::to_string(first) + "-" +
                                          std::to_string(last) + "/" + std::to_string(total)}},
        .body = remote.substr(static_cast<std::size_t>(first),
                              static_cast<std::size_t>(last - first + 1))};
  };
  const TestHttpServer::Reply noTotal416{.status = 416, .reason = "Range Not Satisfiable"};
  const struct {
    std::string name;
    std::size_t before;
    std::vector<TestHttpServer::Reply> replies;
    int exitCode;
    std::string err;
    std::size_t after;
  } cases[] = {
      {"416 without Content-Range on a partial file",
       4096,
       {range(0, 4095, 10000), noTotal416},
       5,
       "The file's length is unknown\n",
       4096},
      {"total grows",
       0,
       {range(0, 4095, 10000), range(4096, 8191, 20000)},
       6,
       "The file's length on the server has changed\n",
       4096},
      {"total shrinks",
       0,
       {range(0, 4095, 10000), range(4096, 7999, 8000)},
       6,
       "The file's length on the server has changed\n",
       4096},
      {"range out of place",
       0,
       {range(0, 4095, 10000), range(4000, 8095, 10000)},
       6,
       "The server sent another byte range than the one asked for\n",
       4096},
      // "下载完毕" in code page 936 as the reason phrase of an error: shown, but no success.
      {"reason phrase reads like success",
       0,
       {{.status = 501, .reason = "\xcf\xc2\xd4\xd8\xcd\xea\xb1\xcf"}},
       5,
       "下载完毕\n",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(target, remote.substr(0, c.before));
    server.Script(c.replies);

    const CliResult result = RunCli({"download", "--chunk-kb", "4", server.Url("/f"), target});

    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(ReadWholeFile(target) == remote.substr(0, c.after));
  }
  std::filesystem::remove_all(folder);
}

TEST(DownloadCommandStalled, CtrlCGivesUpAReplyThatDoesNotCome) {
  TestHttpServer server;
  ASSERT_TRUE(server.started());
  const std::string folder = MakeTempFolder("quorvane-cli-stall");
  const std::string target = folder + "/target.bin";
  server.Script({{.status = 206,
                  .reason = "Partial Content",
                  .headers = {{"Content-Range", "bytes 0-4095/65536"}},
                  .body = std::string(4096, 'a')},
                 {.status = 206,
                  .reason = "Partial Content",
                  .headers = {{"Content-Range", "bytes 4096-8191/65536"}},
                  .body = std::string(4096, 'b'),
                  .delayMs = 100000}});

  CliProcess cli({"download", "--chunk-kb", "4", server.Url("/f"), target});
  // Long enough for the second request to be waiting for its reply.
  SignalAfter(cli, target, 4096, SIGINT, std::chrono::milliseconds(300));
  const CliResult stopped = cli.Wait(std::chrono::seconds(20));

  EXPECT_EQ(stopped.exitCode, 130);
  EXPECT_EQ(stopped.err, "Download stopped by the user\n");
  EXPECT_EQ(ReadWholeFile(target), std::string(4096, 'a'));
  std::filesystem::remove_all(folder);
}

// The reason phrase is the outcome the user is shown, and the server wrote it.
TEST(DownloadCommandReason, ReachesTheTerminalAsOneHarmlessLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"Busy\x1b[2J\x1b]0;title\x07", R"(Busy\x1b[2J\x1b]0;title\x07)"},
      {"Bad\rforged", R"(Bad\x0dforged)"},
  };
  TestHttpServer server;
  ASSERT_TRUE(server.started());
  const std::string folder = MakeTempFolder("quorvane-cli-reason");
  for (const auto& [reason, shown] : cases) {
    SCOPED_TRACE(shown);
    server.Script({{.status = 501, .reason = reason}});

    const CliResult result = RunCli({"download", server.Url("/f"), folder + "/target.bin"});

    EXPECT_EQ(result.exitCode, 5);
    EXPECT_EQ(result.err, shown + "\n");
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quorvane::test
