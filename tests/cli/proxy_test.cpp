/*
 * Runs the command-line program against two local servers, an origin and a proxy, to see which way
 * its requests travel. Each command is run with each set of variables and options, with the word
 * PROXY in them replaced by the running proxy's address. The way taken is read from how much each
 * server's request log grew, since both servers live through the whole test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_process.h"
#include "support/test_http_server.h"

namespace quorvane::test {
namespace {

// Every command's requests go through the proxy the environment or the options name, except
// for hosts the no-proxy list names; the origin answers every request in either case.
class ProxyChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(origin_.started());
    ASSERT_TRUE(proxy_.started());
    ASSERT_FALSE(folder_.empty());
  }

  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string ProxyAddress() const { return "http://127.0.0.1:" + std::to_string(proxy_.port()); }

  TestHttpServer origin_;
  TestHttpServer proxy_{{.proxy = true}};
  const std::string folder_ = MakeTempFolder("quorvane-cli-proxy");
};

TEST_F(ProxyChoice, FromTheEnvironmentOrTheOptionsUnlessTheHostIsExempt) {
  // The origin's addresses are plain http, so https_proxy alone changes nothing. A no-proxy entry
  // wins even over --proxy, and "*" exempts every host. Where --proxy must beat the environment,
  // the variable names another port, so a request sent there would not show in this proxy's log.
  const struct {
    const char* what;
    std::vector<std::string> environment;
    std::vector<std::string> options;
    bool viaProxy;
  } cases[] = {
      {"http_proxy", {"http_proxy=PROXY"}, {}, true},
      {"HTTP_PROXY", {"HTTP_PROXY=PROXY"}, {}, true},
      {"https_proxy alone is not for http", {"https_proxy=PROXY"}, {}, false},
      {"--proxy", {}, {"--proxy", "PROXY"}, true},
      {"-x", {}, {"-x", "PROXY"}, true},
      {"--proxy over the environment", {"http_proxy=http://127.0.0.1:1"}, {"-x", "PROXY"}, true},
      {"no_proxy", {"http_proxy=PROXY", "no_proxy=127.0.0.1"}, {}, false},
      {"NO_PROXY", {"http_proxy=PROXY", "NO_PROXY=127.0.0.1"}, {}, false},
      {"no_proxy with --proxy", {"no_proxy=127.0.0.1"}, {"--proxy", "PROXY"}, false},
      {"--noproxy", {"http_proxy=PROXY"}, {"--noproxy", "*"}, false},
      {"no_proxy for another host", {"http_proxy=PROXY", "no_proxy=example.org"}, {}, true},
  };
  const std::string target = folder_ + "/target.bin";
  const std::string resolved = R"({"name": "a.bin", "size": "4", "download": "http://h/a", )"
                               R"("md5": "0123456789abcdef0123456789abcdef", "z": ""})";
  const struct {
    const char* command;
    std::vector<std::string> args;
    TestHttpServer::Reply reply;
  } commands[] = {
      {"fetch", {"fetch", origin_.Url("/p")}, {.body = "page"}},
      {"resolve",
       {"resolve", "--resolver", origin_.Url("/baidu/?url="), "https://pan.baidu.com/s/1abc"},
       {.body = resolved}},
      {"download",
       {"download", "--chunk-kb", "4", origin_.Url("/f"), target},
       {.status = 206,
        .reason = "Partial Content",
        .headers = {{"Content-Range", "bytes 0-3/4"}},
        .body = "data"}},
  };
  for (const auto& command : commands) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(command.command) + ": " + c.what);
      // No download may start with the file an earlier run left behind.
      std::filesystem::remove(target);
      origin_.Script({command.reply});
      const std::size_t proxiedBefore = proxy_.Requests().size();
      const std::size_t originBefore = origin_.Requests().size();
      std::vector<std::string> environment = {"env"};
      for (std::string variable : c.environment) {
        if (const std::size_t at = variable.find("PROXY", variable.find('='));
            at != std::string::npos) {
          variable.replace(at, 5, ProxyAddress());
        }
        environment.push_back(variable);
      }
      std::vector<std::string> args = c.options;
      for (std::string& arg : args) {
        if (arg == "PROXY") arg = ProxyAddress();
      }
      // The proxy options go before the command's name, so they are read as options of the
      // program, whichever command follows.
      args.insert(args.end(), command.args.begin(), command.args.end());

      CliProcess cli(args, environment);
      const CliResult result = cli.Wait();

      EXPECT_EQ(result.exitCode, 0) << result.err;
      const std::vector<std::string> viaProxy = proxy_.Requests();
      // This must stop the test on failure, as back() below needs at least one logged request.
      ASSERT_EQ(viaProxy.size() - proxiedBefore, c.viaProxy ? 1u : 0u);
      if (c.viaProxy) {
        // An HTTP proxy is asked in absolute form.
        EXPECT_EQ(viaProxy.back().rfind("GET " + origin_.Url(""), 0), 0u) << viaProxy.back();
      }
      // One request reaches the origin either way, so a proxied one was passed on, and none was
      // sent both directly and through the proxy.
      EXPECT_EQ(origin_.Requests().size() - originBefore, 1u);
    }
  }
}

}  // namespace
}  // namespace quorvane::test
