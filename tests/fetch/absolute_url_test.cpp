/*
 * Checks two URL readers against tables of input and expected text: AbsoluteUrl resolves a
 * redirect target against a base URL, and RequestUrl turns an address into one ready for a
 * request, or into nothing. Both percent-escape blanks and bytes beyond ASCII, but they part on
 * '#': AbsoluteUrl drops the fragment, while RequestUrl keeps it as %23.
 */
#include "fetch/absolute_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane {
namespace {

// A relative path replaces the base's last segment before dots are resolved: against /a/b/c,
// "../x" gives /a/x, and surplus ".." stop at the root. A lone query keeps the whole path.
TEST(AbsoluteUrlTest, ResolvesEachFormOfRedirectTarget) {
  const std::string base = "http://h.example:8080/a/b/c?x=1#top";
  const struct {
    std::string reference;
    std::string absolute;
  } cases[] = {
      {"?q=1", "http://h.example:8080/a/b/c?q=1"},
      {"#f", "http://h.example:8080/a/b/c?x=1"},
      {"../x", "http://h.example:8080/a/x"},
      {"../../../../x", "http://h.example:8080/x"},
      {"./x/.", "http://h.example:8080/a/b/x/"},
      {"//other.example/x", "http://other.example/x"},
      {"/x?y=2", "http://h.example:8080/x?y=2"},
      {"/a/./b/../x", "http://h.example:8080/a/x"},
      {"x", "http://h.example:8080/a/b/x"},
      {"https://s.example/p/../q#frag", "https://s.example/q"},
      {"ftp://f.example/x", "ftp://f.example/x"},
      {"/a b/\xE4\xB8\xAD", "http://h.example:8080/a%20b/%E4%B8%AD"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    EXPECT_EQ(AbsoluteUrl(base, c.reference), c.absolute);
  }
  EXPECT_EQ(AbsoluteUrl("http://h.example", "x"), "http://h.example/x");
  // A base without a scheme and host gives the empty text, even for a rooted reference.
  EXPECT_EQ(AbsoluteUrl("not absolute", "/x"), "");
}

// A missing scheme becomes http and a missing path becomes /. Scheme and host are lowered, while
// path and query keep their letter case.
TEST(RequestUrlTest, NamesSchemeHostAndPortOrNothing) {
  const struct {
    Text url;
    std::optional<std::string> request;
  } cases[] = {
      {"HTTPS://Host.Example:8443/P?q=A", "https://host.example:8443/P?q=A"},
      {"host.example/p", "http://host.example/p"},
      {"http://host.example", "http://host.example/"},
      {"http://h/a b/\xC4\xE3?u=x#frag", "http://h/a%20b/%C4%E3?u=x%23frag"},
      {"http://host.example?q=1", std::nullopt},
      {"http://bad host/", std::nullopt},
      {"http://127.0.0.1:99999/", std::nullopt},
      {"http://127.0.0.1:x/", std::nullopt},
      {"http:///nothing", std::nullopt},
      {"http://user@host/", std::nullopt},
      {"ftp://host/", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(RequestUrl(c.url), c.request);
  }
}

}  // namespace
}  // namespace quorvane
