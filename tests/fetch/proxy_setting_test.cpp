#include "fetch/proxy_setting.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

TEST(ProxyForTest, ChoosesByTheSchemeUnlessTheHostIsExempt) {
  const struct {
    const char* noProxy;
    std::string url;
    std::string proxy;
  } cases[] = {
      {"", "http://h.example/p", "http://proxy:3128"},
      {"", "https://h.example/p", "secure:3129"},
      {"", "HTTPS://h.example/p", "secure:3129"},
      {"*", "http://h.example/p", ""},
      {"h.example", "http://h.example:8080/p", ""},
      {"H.Example", "http://h.example/p", ""},
      {"h.example", "http://sub.h.example/p", ""},
      {".h.example", "http://sub.h.example/p", ""},
      {".h.example", "http://h.example/p", ""},
      {"h.example", "http://oh.example/p", "http://proxy:3128"},
      {"h.example", "http://h.example.org/p", "http://proxy:3128"},
      {"a.example, \th.example ,b.example", "http://h.example/p", ""},
      {"a.example,,", "http://h.example/p", "http://proxy:3128"},
      {"127.0.0.1", "http://127.0.0.1:99/p", ""},
      {"::1", "http://[::1]:99/p", ""},
      {"h.example", "http://user@h.example/p", ""},
      {"h.example", "http://h.example?x=other.example/", ""},
  };
  const ProxySetting base{.http = "http://proxy:3128", .https = "secure:3129", .noProxy = {}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.noProxy) + " " + c.url);
    ProxySetting setting = base;
    setting.noProxy = c.noProxy;
    EXPECT_EQ(ProxyFor(setting, c.url), c.proxy);
  }
  EXPECT_EQ(ProxyFor({.http = {}, .https = "s:1", .noProxy = {}}, "http://h/"), "");
}

}  // namespace
}  // namespace quorvane
