/*
 * Checks how text is made fit for an HTTP request: URLs are percent-encoded, and control bytes in
 * other header text become blanks. EncodeRequestUrl and SafeHeaderLine run through a shared table
 * check, each row tried on its raw text and again on its expected result. SafeHeaderValue also
 * takes the header's name, so it is called directly.
 */
#include "fetch/safe_request_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvane {
namespace {

struct SafeTextCase {
  const char* what;
  Text text;
  Text safe;
};

// Each text becomes its safe form, which is then left as it is, so nothing is encoded twice.
void ExpectSafeOnce(const std::vector<SafeTextCase>& cases, Text (*makeSafe)(const Text&)) {
  for (const SafeTextCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(makeSafe(c.text), c.safe);
    // A second pass must leave the "%" of "%0D" alone, or it would grow into "%250D".
    EXPECT_EQ(makeSafe(c.safe), c.safe);
  }
}

TEST(EncodeRequestUrlTest, EncodesWhatCannotStandInARequestLineOnce) {
  ExpectSafeOnce(
      {
          {"a plain URL stays", "http://h.example/a?b=c&d=%41", "http://h.example/a?b=c&d=%41"},
          {"line breaks and blanks", "http://h/?u=x\r\n\xCC\xE1: y",
           "http://h/?u=x%0D%0A%CC%E1:%20y"},
          {"controls, DEL and the fragment mark", "/a\x1b[2J\t\x7f#b", "/a%1B[2J%09%7F%23b"},
      },
      EncodeRequestUrl);
}

TEST(SafeHeaderLineTest, KeepsEveryValueOnItsLine) {
  // A Referer value loses its outer blanks before encoding, so only inner ones become "%20";
  // elsewhere "\r\n" gives two blanks, one per byte.
  ExpectSafeOnce(
      {
          {"an ordinary line stays", "Accept-Language: zh-cn", "Accept-Language: zh-cn"},
          {"a Referer is encoded as a URL", "Referer:  http://h/?u=a b\r\nX: 1 ",
           "Referer: http://h/?u=a%20b%0D%0AX:%201"},
          {"the name's letter case does not matter", "referer: http://h/\n",
           "referer: http://h/%0A"},
          {"an empty Referer stays empty", "Referer: ", "Referer:"},
          {"controls elsewhere become blanks", "Cookie: a=1\r\nEvil: 1\x1b[0m\x7f",
           "Cookie: a=1  Evil: 1 [0m "},
          {"two-byte characters stay whole", "X-Name: \xC4\xE3\xBA\xC3",
           "X-Name: \xC4\xE3\xBA\xC3"},
          {"a line without a colon", "no colon\r\nEvil: 1", "no colon  Evil: 1"},
          {"a name with a line break", "X\nEvil: 1", "X Evil: 1"},
      },
      SafeHeaderLine);
}

TEST(SafeHeaderValueTest, EncodesAReferrerAndBlanksControlsElsewhere) {
  // Unlike in a whole header line, the value's outer blanks are kept and encoded.
  EXPECT_EQ(SafeHeaderValue("Referer", " http://h/a\nb "), "%20http://h/a%0Ab%20");
  EXPECT_EQ(SafeHeaderValue("User-Agent", "UA\r\nX-Evil: 1\x07"), "UA  X-Evil: 1 ");
}

}  // namespace
}  // namespace quorvane
