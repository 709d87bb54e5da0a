/*
 * Pins how bytes become text, where a zero byte ends the text, and how text becomes bytes, where
 * values above 0x7F keep their value.
 */
#include <gtest/gtest.h>

#include "text/text.h"

namespace quorvane {
namespace {

TEST(BytesTest, BytesToTextStopsAtTheFirstZero) {
  EXPECT_EQ(BytesToText(Bytes{0x41, 0x00, 0x42}), "A");
  EXPECT_EQ(BytesToText(Bytes{0x00, 0x42}), "");
  EXPECT_EQ(BytesToText(Bytes{}), "");
  EXPECT_EQ(BytesToText(Bytes{0xB0, 0x41}), "\xB0\x41");
  EXPECT_EQ(TextToBytes("\xB0"
                        "A"),
            (Bytes{0xB0, 0x41}));
  EXPECT_EQ(TextToBytes(""), Bytes{});
}

}  // namespace
}  // namespace quorvane
