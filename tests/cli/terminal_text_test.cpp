/*
 * Checks how VisibleText makes text fit for a terminal: printable UTF-8 passes through, while
 * control characters and malformed bytes become \x escapes.
 */
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

struct VisibleCase {
  const char* what;
  std::string text;
  std::string shown;
};

TEST(VisibleTextTest, ShowsControlsAndBrokenBytesAsEscapes) {
  // U+009B, sent as C2 9B, is shown by its code point as \x9b, just like the lone byte 9B. The
  // literals are split there because the following 2 would otherwise join the hex escape.
  const VisibleCase cases[] = {
      {"text, CJK and emoji stay", "样例 文件.bin \xF0\x9F\x98\x80 \xC2\xA0~",
       "样例 文件.bin \xF0\x9F\x98\x80 \xC2\xA0~"},
      {"an escape sequence", "a\x1b[31mb", R"(a\x1b[31mb)"},
      {"line breaks cannot forge a line", "x\n文件地址：y\r", R"(x\x0a文件地址：y\x0d)"},
      {"tab, bell and DEL", "\t\x07\x7f", R"(\x09\x07\x7f)"},
      {"C1 controls",
       "\xC2\x9B"
       "2J\xC2\x85",
       R"(\x9b2J\x85)"},
      {"a lone byte that a terminal may read as C1",
       "\x9b"
       "2J",
       R"(\x9b2J)"},
      {"a cut sequence, an overlong form and a surrogate", "\xE6\x96|\xC0\x80|\xED\xA0\x80",
       R"(\xe6\x96|\xc0\x80|\xed\xa0\x80)"},
  };
  for (const VisibleCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VisibleText(c.text), c.shown);
  }
}

}  // namespace
}  // namespace quorvane
