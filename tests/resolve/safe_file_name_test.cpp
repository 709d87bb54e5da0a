#include "resolve/safe_file_name.h"

#include <gtest/gtest.h>

#include <string>

#include "text/utf8.h"

namespace quorvane {
namespace {

struct NameCase {
  std::string name;      // UTF-8, or bytes that are not
  std::string expected;  // UTF-8
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.name);
}

class SafeFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeFileNameTest, StaysOneNameInsideTheFolder) {
  EXPECT_EQ(SafeFileName(GetParam().name), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeFileNameTest,
    ::testing::Values(NameCase{"report v2.zip", "report v2.zip"},
                      NameCase{"../../.profile", ".._.._.profile"}, NameCase{"/etc/x", "_etc_x"},
                      NameCase{"a\\b", "a_b"}, NameCase{".", ""}, NameCase{"..", ""},
                      NameCase{"...", "..."}, NameCase{"", ""}, NameCase{"a\tb\nc\x7f", "a_b_c_"},
                      // Whole characters stay, whatever code page 936 can hold.
                      NameCase{"文件 淺.txt", "文件 淺.txt"},
                      NameCase{"한국어 naïve 😀.mp4", "한국어 naïve 😀.mp4"},
                      // C1 controls are controls too.
                      NameCase{"a\u0085b\u009b", "a_b_"},
                      // A byte that starts no character cannot shield what follows it.
                      NameCase{"\xE5/etc", "__etc"}, NameCase{"a\x80/b", "a__b"},
                      NameCase{"ab\xC4", "ab_"},
                      // An overlong "/" is no character.
                      NameCase{"\xC0\xAF", "__"}));

TEST(SafeFileName, NeverGivesASeparatorOrABrokenCharacter) {
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int next = 0x01; next <= 0x7F; ++next) {
      const std::string safe = SafeFileName({static_cast<char>(lead), static_cast<char>(next)});
      EXPECT_EQ(safe.find_first_of("/\\"), std::string::npos) << lead << " " << next;
      EXPECT_TRUE(IsUtf8(safe)) << lead << " " << next;
    }
  }
}

}  // namespace
}  // namespace quorvane
