#include "text/extended_length_path.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quorvane {
namespace {

std::string Times(std::size_t count, const std::string& piece) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// A folder's name long enough to take any path over the limit.
const std::string kLong = Times(250, "d");

struct PathCase {
  std::string path;
  std::string expected;
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.path);
}

class ExtendedLengthPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(ExtendedLengthPathTest, GivesTheFormTheFileApiTakesAtAnyLength) {
  EXPECT_EQ(ExtendedLengthPath(GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtendedLengthPathTest,
    ::testing::Values(
        PathCase{"C:\\Users\\a\\x.mp4", "C:\\Users\\a\\x.mp4"},
        PathCase{"C:\\" + kLong + "\\x.mp4", "\\\\?\\C:\\" + kLong + "\\x.mp4"},
        PathCase{"z:/" + kLong + "/下载/x.mp4", "\\\\?\\z:\\" + kLong + "\\下载\\x.mp4"},
        // The extended form takes every part literally: the path is made plain first.
        PathCase{"D:\\a\\.\\b\\..\\" + kLong + "\\\\x.mp4\\", "\\\\?\\D:\\a\\" + kLong + "\\x.mp4"},
        PathCase{"C:\\..\\..\\" + kLong, "\\\\?\\C:\\" + kLong},
        PathCase{"\\\\server\\share\\" + kLong, "\\\\?\\UNC\\server\\share\\" + kLong},
        PathCase{"//server/share/" + kLong + "/x", "\\\\?\\UNC\\server\\share\\" + kLong + "\\x"},
        PathCase{"\\\\server\\share\\..\\" + kLong, "\\\\?\\UNC\\server\\share\\" + kLong},
        // Already extended, or a device.
        PathCase{"\\\\?\\C:\\" + kLong, "\\\\?\\C:\\" + kLong},
        PathCase{"\\\\.\\pipe\\" + kLong, "\\\\.\\pipe\\" + kLong},
        // Not absolute, or no whole root: the system makes of it what it can.
        PathCase{kLong + "\\x", kLong + "\\x"}, PathCase{"C:" + kLong, "C:" + kLong},
        PathCase{"\\" + kLong, "\\" + kLong}, PathCase{"/" + kLong, "/" + kLong},
        PathCase{"\\\\\\share\\" + kLong, "\\\\\\share\\" + kLong},
        PathCase{"\\\\server\\\\" + kLong, "\\\\server\\\\" + kLong},
        // The limit counts UTF-16 units: 247 stay, 248 do not.
        PathCase{"C:\\" + Times(244, "a"), "C:\\" + Times(244, "a")},
        PathCase{"C:\\" + Times(245, "a"), "\\\\?\\C:\\" + Times(245, "a")},
        PathCase{"C:\\" + Times(244, "测"), "C:\\" + Times(244, "测")},
        PathCase{"C:\\" + Times(245, "测"), "\\\\?\\C:\\" + Times(245, "测")},
        PathCase{"C:\\" + Times(122, "😀"), "C:\\" + Times(122, "😀")},
        PathCase{"C:\\" + Times(122, "😀") + "a", "\\\\?\\C:\\" + Times(122, "😀") + "a"}));

}  // namespace
}  // namespace quorvane
