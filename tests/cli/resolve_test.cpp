#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_process.h"
#include "support/child_process.h"
#include "support/stand_in_resolver.h"
#include "support/test_http_server.h"
#include "support/whole_file.h"

namespace quorvane::test {
namespace {

const std::string kShare = "https://pan.baidu.com/s/";

struct ResolveCase {
  // Becomes the last part of the test's name, so it must be unique in its suite and hold only
  // letters, digits or underscores.
  const char* name;
  std::string code;
  int exitCode;
  std::string out;
  std::string reason;  // found in stderr
};

class ResolveCommand : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveCommand, PrintsTheFourLinesAndTellsWhetherAnAddressWasFound) {
  StandInResolver resolver;
  ASSERT_TRUE(resolver.started());

  const CliResult result =
      RunCli({"resolve", "--resolver", resolver.base(), kShare + GetParam().code});

  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
  EXPECT_EQ(result.out, GetParam().out);
  // An empty reason stands for a run that must leave stderr empty, not for one whose reason is
  // left unchecked.
  if (GetParam().reason.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_NE(result.err.find(GetParam().reason), std::string::npos) << result.err;
    // The first line break must also be the last character. The check above has already shown that
    // stderr is not empty, so size() - 1 cannot wrap round to npos and match a text without a line
    // break.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
  }
  // Comparing the whole list also proves that exactly one request was sent, so a dropped
  // connection is not tried again. The link stands unescaped after "url=".
  EXPECT_EQ(resolver.RequestTargets(),
            std::vector<std::string>{"/baidu/?url=" + kShare + GetParam().code});
}

// The settings file the window shares names the service; --resolver still wins over it.
TEST(ResolveCommandBase, ComesFromTheSettingsFileUnlessGiven) {
  StandInResolver fromFile;
  StandInResolver fromOption;
  ASSERT_TRUE(fromFile.started());
  ASSERT_TRUE(fromOption.started());
  const std::string config = MakeTempFolder("quorvane-config");
  std::filesystem::create_directories(config + "/quorvane");
  // The program looks for quorvane/quorvane.conf below XDG_CONFIG_HOME, so the test needs both
  // this subfolder and the [resolve] section.
  WriteWholeFile(config + "/quorvane/quorvane.conf", "[resolve]\nbase=" + fromFile.base() + "\n");
  const std::string link = kShare + "1qYsAmpL";
  EXPECT_EQ(RunCliWith({"XDG_CONFIG_HOME=" + config}, {"resolve", link}).exitCode, 0);
  EXPECT_EQ(
      RunCliWith({"XDG_CONFIG_HOME=" + config}, {"resolve", "--resolver", fromOption.base(), link})
          .exitCode,
      0);
  // Both lists are read after both runs. One entry in each shows that the first run went to the
  // file's service alone and the second to the option's alone.
  EXPECT_EQ(fromFile.RequestTargets(), std::vector<std::string>{"/baidu/?url=" + link});
  EXPECT_EQ(fromOption.RequestTargets(), std::vector<std::string>{"/baidu/?url=" + link});
  std::filesystem::remove_all(config);
}

// A reply without an address exits with 1 and a missing reply with 4, yet both still print the
// four labels with nothing after them. In the escaped-slash case the backslashes of the address
// are expected in the output just as the service sent them.
INSTANTIATE_TEST_SUITE_P(
    Replies, ResolveCommand,
    ::testing::Values(
        ResolveCase{"Sample", "1qYsAmpL", 0,
                    "Name: 样例文件.bin\n"
                    "Size: 1048576\n"
                    "MD5: b6d81b360a5672d80c27430f39153e2c\n"
                    "Address: http://127.0.0.1:1/files/%E6%A0%B7%E4%BE%8B%E6%96%87%E4%BB%B6.bin\n",
                    ""},
        ResolveCase{"EscapedSlashKept", "test-escaped-slash", 0,
                    "Name: 另一个文件.txt\n"
                    "Size: 2048\n"
                    "MD5: 0123456789abcdef0123456789abcdef\n"
                    "Address: http:\\/\\/127.0.0.1\\/a.bin\n",
                    ""},
        ResolveCase{"UnknownLink", "unknown", 1, "Name: \nSize: \nMD5: \nAddress: \n",
                    "no download address"},
        ResolveCase{"ConnectionDropped", "test-broken-drop", 4,
                    "Name: \nSize: \nMD5: \nAddress: \n", "no reply"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ResolveCommandWithoutService, ExitsWithTheNetworkCodeAndTheReason) {
  const std::string base =
      "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/baidu/?url=";

  const CliResult result = RunCli({"resolve", "--resolver", base, kShare + "1qYsAmpL"});

  EXPECT_EQ(result.exitCode, 4);
  // The message quotes the service address as it was given, without the link that was appended for
  // the request.
  EXPECT_NE(result.err.find("no reply from the resolving service at " + base), std::string::npos)
      << result.err;
}

struct HostileCase {
  const char* name;
  TestHttpServer::Reply reply;
  int exitCode;
  std::string out;
  std::string reason;  // ends stderr's one line
};

class HostileResolve : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileResolve, PrintsOneHarmlessLinePerField) {
  TestHttpServer server;
  ASSERT_TRUE(server.started());
  server.Script({GetParam().reply});
  // Ends in "url=" because the program adds the link directly behind it.
  const std::string base = server.Url("/baidu/?url=");

  const CliResult result = RunCli({"resolve", "--resolver", base, kShare + "1abc"});

  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
  EXPECT_EQ(result.out, GetParam().out);
  // Here stderr is compared whole, not searched, so a second line or a stray control character
  // fails the case.
  EXPECT_EQ(result.err, GetParam().reason.empty() ? ""
                                                  : "quorvane-cli: no reply from the resolving "
                                                    "service at " +
                                                        base + ": " + GetParam().reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HostileResolve,
    ::testing::Values(
        // The name's escapes are decoded; the other fields come as they stand.
        HostileCase{"ControlCharacters",
                    {.body = R"({"name": "a\u001b[31mb\n\u6587\u4ef6\u5730\u5740\uff1aforged", )"
                             "\"size\": \"12\r34\", "
                             "\"download\": \"http://h/x\x1b]0;title\x07y\", "
                             "\"md5\": \"ab\177cd\x1b[2K\", \"z\": \"\"}"},
                    0,
                    R"(Name: a\x1b[31mb\x0a文件地址：forged
Size: 12\x0d34
MD5: ab\x7fcd\x1b[2K
Address: http://h/x\x1b]0;title\x07y
)",
                    ""},
        HostileCase{"TwoMebibytes",
                    {.body = R"({"name": "a.bin", "size": "1", "download": "http://h/a", )"
                             R"("md5": "0123456789abcdef0123456789abcdef", "z": ""})",
                     .padTo = 2 << 20},
                    1,
                    "Name: \nSize: \nMD5: \nAddress: \n",
                    "the reply's body is larger than 1048576 bytes"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The link as a user pastes a share message: the access code on a line of its own.
TEST(ResolveCommandLink, OfTwoLinesAddsNoLineToTheRequest) {
  TestHttpServer server;
  ASSERT_TRUE(server.started());
  // An empty object is enough, since this test looks at the request and ignores the command's
  // result.
  server.Script({{.body = "{}"}});

  (void)RunCli(
      {"resolve", "--resolver", server.Url("/baidu/?url="), kShare + "1abc\n提取码: abcd"});

  // The line break becomes %0A and the blank %20, while the three Chinese letters are escaped from
  // their GBK bytes, two for each: CC E1, C8 A1, C2 EB. In UTF-8 they would take nine.
  const std::string target = "/baidu/?url=" + kShare + "1abc%0A%CC%E1%C8%A1%C2%EB:%20abcd";
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The request is compared from its first byte to the closing blank line, so header order and
  // spelling count too. A raw line break from the link would show up as an extra header line.
  EXPECT_EQ(requests[0], "GET " + target +
                             " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                             "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"
                             "\r\nAccept: */*\r\nReferer: " +
                             server.Url(target) +
                             "\r\nAccept-Language: zh-cn"
                             "\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n");
}

}  // namespace
}  // namespace quorvane::test
