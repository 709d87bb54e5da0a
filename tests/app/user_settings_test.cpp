/*
 * Passes rows of stored texts through ApplyStoredSettings together with one fixed set of defaults,
 * and compares the three settings that come out. Each value is judged by itself: a refused one
 * falls back to its own default and leaves its neighbours alone, which the mixed rows show.
 */
#include "app/user_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane {
namespace {

TEST(UserSettingsTest, EachValueIsTakenOnlyWhenItMakesSense) {
  struct Case {
    const char* connections;
    const char* folder;
    const char* base;
    UserSettings expected;
  };
  const UserSettings defaults{1, "/home/u/Downloads/Taldrin/", "http://default.example/?url="};
  // In the "3.5" row only the folder is kept: the count goes back to 1, and the line break in the
  // base brings back the default base. In the last row C0 AF is an overlong UTF-8 form of "/", so
  // the folder falls back while the count 2 stays.
  const Case cases[] = {
      {"4",
       "/srv/下载/",
       "https://other.example/baidu/?url=",
       {4, "/srv/下载/", "https://other.example/baidu/?url="}},
      {" 16 ", "relative/", "HTTP://Host:8080/", {16, "relative/", "HTTP://Host:8080/"}},
      {"1", "/a", "http://h", {1, "/a", "http://h"}},
      // Out of range, not a number, or more than a number.
      {"0", "", "ftp://host/", defaults},
      {"99", "/a\n/b", "http:///path", defaults},
      {"-4", "/a\tb", "https://", defaults},
      {"4x", "/a\x7f", "http://a b/", defaults},
      {"", "/\xff\xfe", "file:///etc/passwd", defaults},
      {"１", "/a\x01", "javascript:alert(1)", defaults},
      {"3.5", "/ok/", "http://h\r\nX: y", {1, "/ok/", defaults.resolverBase}},
      // Any character, also one that code page 936 has not got; but text.
      {"2", "/home/Łukasz Ørsted/😀/", "http://h/", {2, "/home/Łukasz Ørsted/😀/", "http://h/"}},
      {"2", "/a\xc0\xaf", "http://h/", {2, defaults.folder, "http://h/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.connections) + " | " + c.folder + " | " + c.base);
    const UserSettings got = ApplyStoredSettings({c.connections, c.folder, c.base}, defaults);
    EXPECT_EQ(got.connections, c.expected.connections);
    EXPECT_EQ(got.folder, c.expected.folder);
    EXPECT_EQ(got.resolverBase, c.expected.resolverBase);
  }
  // With nothing stored, the defaults come back unchanged.
  const UserSettings none = ApplyStoredSettings({}, defaults);
  EXPECT_EQ(none.connections, 1);
  EXPECT_EQ(none.folder, defaults.folder);
  EXPECT_EQ(none.resolverBase, defaults.resolverBase);
}

}  // namespace
}  // namespace quorvane
