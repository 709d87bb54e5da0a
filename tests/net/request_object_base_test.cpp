// The redirect rule as both platforms' request objects meet it: each scripted hop answers with
// a redirect, as a server would, and the shared base decides what follows.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "download/http_request.h"
#include "http/request_object_base.h"

namespace quorvane {
namespace {

Origin SchemeAndHost(const std::string& url) {
  const auto schemeEnd = url.find("://");
  const auto hostEnd = url.find('/', schemeEnd + 3);
  return {true, url.substr(0, schemeEnd), url.substr(schemeEnd + 3, hostEnd - schemeEnd - 3)};
}

// Every hop is answered at once with a 302 to the next of `locations`, then with a 206.
class ScriptedHops : public RequestObjectBase {
 public:
  explicit ScriptedHops(std::vector<std::string> locations)
      : RequestObjectBase(SchemeAndHost, {}, {}, nullptr), locations_(std::move(locations)) {}

  std::int64_t BytesReceived() override { return 0; }
  bool HeldByRateLimit() override { return false; }

  std::vector<std::string> asked;

 protected:
  void StartHop(const RequestHop& hop) override {
    asked.push_back(hop.url);
    if (asked.size() <= locations_.size()) {
      TakeHeaderLine("HTTP/1.1 302 Found");
      TakeHeaderLine("Location: " + locations_[asked.size() - 1]);
      ReplyArrived(302);
    } else {
      TakeHeaderLine("HTTP/1.1 206 Partial Content");
      ReplyArrived(206);
    }
  }
  bool UnderWay() override { return false; }
  void Advance() override {}
  void WaitAtMost(std::chrono::steady_clock::duration /*wait*/) override {}
  void Stop() override {}

 private:
  std::vector<std::string> locations_;
};

TEST(RequestObjectBaseTest, AnHttpsDownloadSentToHttpEndsWithItsOwnOutcome) {
  ScriptedHops request({"https://b.example/next", "http://b.example/plain"});
  request.Open("GET", "https://a.example/file.bin", true);
  request.Send();
  ASSERT_EQ(request.ReadyState(), HttpRequest::kReadyStateComplete);
  EXPECT_EQ(request.Failure(), RequestFailure::kInsecureRedirect);
  EXPECT_EQ(request.Status(), 0);
  // The plain address is never asked for.
  EXPECT_EQ(request.asked,
            (std::vector<std::string>{"https://a.example/file.bin", "https://b.example/next"}));
}

TEST(RequestObjectBaseTest, HttpToHttpsIsFollowed) {
  ScriptedHops request({"https://a.example/file.bin"});
  request.Open("GET", "http://a.example/file.bin", true);
  request.Send();
  ASSERT_EQ(request.ReadyState(), HttpRequest::kReadyStateComplete);
  EXPECT_EQ(request.Failure(), RequestFailure::kNone);
  EXPECT_EQ(request.Status(), 206);
}

}  // namespace
}  // namespace quorvane
