/*
 * Pins how the text helpers slice by bytes, whatever characters those bytes form, and how Concat
 * joins texts and byte arrays; counts past the end are clamped, and counts of zero or less give an
 * empty text.
 */
#include <gtest/gtest.h>

#include "text/text.h"

namespace quorvane {
namespace {

TEST(TextSlicesTest, CountsBytesAndClampsToTheText) {
  const Text text = "ab\xB0\x41z";  // may cut a two-byte character in two
  EXPECT_EQ(TextLength(text), 5);
  EXPECT_EQ(TextLeft(text, 3), "ab\xB0");
  EXPECT_EQ(TextLeft(text, 99), text);
  EXPECT_EQ(TextLeft(text, 0), "");
  EXPECT_EQ(TextLeft(text, -1), "");
  EXPECT_EQ(TextRight(text, 2), "\x41z");
  EXPECT_EQ(TextRight(text, 99), text);
  EXPECT_EQ(TextRight(text, 0), "");
  EXPECT_EQ(TextRight(text, -4), "");
  // Starts count from 1, so this takes bytes two and three; a start of 0 gives nothing.
  EXPECT_EQ(TextMid(text, 2, 2), "b\xB0");
  EXPECT_EQ(TextMid(text, 4, 99), "\x41z");
  EXPECT_EQ(TextMid(text, 5, 1), "z");
  EXPECT_EQ(TextMid(text, 6, 1), "");
  EXPECT_EQ(TextMid(text, 0, 2), "");
  EXPECT_EQ(TextMid(text, -1, 2), "");
  EXPECT_EQ(TextMid(text, 1, 0), "");
  EXPECT_EQ(TextMid("", 1, 1), "");
}

TEST(TextSlicesTest, Concat) {
  EXPECT_EQ(Concat(Text("a"), Text(""), Text("bc")), "abc");
  EXPECT_EQ(Concat(Bytes{1, 0}, Bytes{}, Bytes{0, 2}), (Bytes{1, 0, 0, 2}));
}

}  // namespace
}  // namespace quorvane
