/*
 * Checks how a proxy is picked for a URL from two kinds of setting. ProxyFor takes proxies named
 * by scheme with a list of exempt hosts, and may turn to a system lookup passed in as a function;
 * ListedProxyFor reads one text of proxies and one of bypass patterns. Both answer with the empty
 * text when the connection is to be direct.
 */
#include "fetch/proxy_setting.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

// An entry covers the host itself and the hosts below it, with or without a leading dot, but not a
// name that merely ends alike: h.example does not cover oh.example. Case, port and user part do
// not count, blanks around entries are dropped, and empty entries match nothing.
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
  // The https proxy does not stand in for a missing http one.
  EXPECT_EQ(ProxyFor({.http = {}, .https = "s:1", .noProxy = {}}, "http://h/"), "");
}

TEST(ProxyForTest, TheSystemsProxyServesWhatNoProxyNamedUnlessTheHostIsExempt) {
  // Puts the URL into its answer, so that the checks show both that the lookup was used and that
  // it received the whole URL.
  const auto system = [](const std::string& url) { return "sys:8080 for " + url; };
  const ProxySetting setting{
      .http = "named:3128", .https = {}, .noProxy = "d.example", .system = true};
  EXPECT_EQ(ProxyFor(setting, "http://h.example/", system), "named:3128");
  EXPECT_EQ(ProxyFor(setting, "https://h.example/", system), "sys:8080 for https://h.example/");
  // The exemption comes before the system lookup, which would otherwise have given an answer here.
  EXPECT_EQ(ProxyFor(setting, "https://d.example/", system), "");
  // Without a system of proxies, or when the setting does not ask for it, a connection is direct.
  EXPECT_EQ(ProxyFor(setting, "https://h.example/"), "");
  ProxySetting named = setting;
  named.system = false;
  EXPECT_EQ(ProxyFor(named, "https://h.example/", system), "");
}

// An entry without a scheme serves the schemes not listed, but "http=a:1;socks=s:9" leaves https
// direct. The pattern *.example needs something before the dot, so plain example is not bypassed.
// <local> covers names without a dot, and loopback hosts are bypassed unless <-loopback> is
// listed.
TEST(ListedProxyForTest, ChoosesTheSchemesEntryUnlessTheHostIsBypassed) {
  const struct {
    const char* proxyList;
    const char* bypassList;
    std::string url;
    std::string proxy;
  } cases[] = {
      {"p:3128", "", "http://h.example/", "p:3128"},
      {"p:3128", "", "https://h.example/", "p:3128"},
      {"http=a:1;https=b:2", "", "http://h.example/", "a:1"},
      {"HTTP=a:1 https=b:2", "", "HTTPS://h.example/", "b:2"},
      {"http=a:1;socks=s:9", "", "https://h.example/", ""},
      {"ftp=f:1;p:3128", "", "https://h.example/", "p:3128"},
      {"", "", "http://h.example/", ""},
      {"p:3128", "*.example", "http://h.example/", ""},
      {"p:3128", "*.EXAMPLE", "http://a.b.example/", ""},
      {"p:3128", "*.example", "http://example/", "p:3128"},
      {"p:3128", "10.*;h.example", "http://10.1.2.3:8080/", ""},
      {"p:3128", "10.*; h.example", "http://h.example/", ""},
      {"p:3128", "<local>", "http://intranet/", ""},
      {"p:3128", "<local>", "http://h.example/", "p:3128"},
      {"p:3128", "", "http://127.0.0.1:99/", ""},
      {"p:3128", "", "http://localhost/", ""},
      {"p:3128", "", "http://[::1]:99/", ""},
      {"p:3128", "<-loopback>", "http://127.0.0.1:99/", "p:3128"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.proxyList) + " | " + c.bypassList + " | " + c.url);
    EXPECT_EQ(ListedProxyFor(c.proxyList, c.bypassList, c.url), c.proxy);
  }
}

}  // namespace
}  // namespace quorvane
