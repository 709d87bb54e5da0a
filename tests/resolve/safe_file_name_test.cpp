#include "resolve/safe_file_name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

#include "text/utf8.h"

namespace quorvane {
namespace {

struct NameCase {
  std::string name;     // UTF-8, or bytes that are not
  std::string posix;    // UTF-8
  std::string windows;  // UTF-8; the POSIX name where empty and `windowsSame`
  bool windowsSame = true;
};

NameCase Both(std::string name, std::string expected) {
  return {std::move(name), std::move(expected), "", true};
}

NameCase Differ(std::string name, std::string posix, std::string windows) {
  return {std::move(name), std::move(posix), std::move(windows), false};
}

std::string Times(std::size_t count, const std::string& piece) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// What the file system counts: bytes on POSIX, UTF-16 units on Windows.
std::size_t LimitUnits(const std::string& utf8, PathStyle style) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Character character = ReadUtf8Character(utf8, i);
    units += style == PathStyle::kPosix ? character.length : character.codePoint > 0xFFFF ? 2 : 1;
    i += character.length;
  }
  return units;
}

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.name.size() > 60 ? c.name.substr(0, 60) + "…" : c.name);
}

class SafeFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeFileNameTest, StaysOneNameInsideTheFolderThatTheFileSystemTakes) {
  const NameCase& c = GetParam();
  EXPECT_EQ(SafeFileName(c.name, PathStyle::kPosix), c.posix);
  EXPECT_EQ(SafeFileName(c.name, PathStyle::kWindows), c.windowsSame ? c.posix : c.windows);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, SafeFileNameTest,
    ::testing::Values(
        Both("report v2.zip", "report v2.zip"), Both("../../.profile", ".._.._.profile"),
        Both("/etc/x", "_etc_x"), Both("a\\b", "a_b"), Both(".", ""), Both("..", ""), Both("", ""),
        Both("a\tb\nc\x7f", "a_b_c_"),
        // Whole characters stay, whatever code page 936 can hold.
        Both("文件 淺.txt", "文件 淺.txt"), Both("한국어 naïve 😀.mp4", "한국어 naïve 😀.mp4"),
        // C1 controls are controls too.
        Both("a\u0085b\u009b", "a_b_"),
        // A byte that starts no character cannot shield what follows it.
        Both("\xE5/etc", "__etc"), Both("a\x80/b", "a__b"), Both("ab\xC4", "ab_"),
        // An overlong "/" is no character.
        Both("\xC0\xAF", "__"),
        // What Windows refuses, or takes as a stream's name, reads the same in
        // full width.
        Differ("Mission: Impossible.mkv", "Mission: Impossible.mkv", "Mission： Impossible.mkv"),
        Differ("What?.mp4", "What?.mp4", "What？.mp4"),
        Differ("<>:\"|?*", "<>:\"|?*", "＜＞：＂｜？＊"),
        // Windows would drop trailing dots and spaces, and names of nothing else.
        Differ("movie.mp4. . ", "movie.mp4. . ", "movie.mp4"), Differ("...", "...", ""),
        Differ(". .", ". .", "")));

INSTANTIATE_TEST_SUITE_P(
    DeviceNames, SafeFileNameTest,
    ::testing::Values(Differ("CON.mp4", "CON.mp4", "CON_.mp4"), Differ("nul", "nul", "nul_"),
                      Differ("con.tar.gz", "con.tar.gz", "con_.tar.gz"),
                      Differ("Com1.txt", "Com1.txt", "Com1_.txt"), Differ("LPT9", "LPT9", "LPT9_"),
                      Differ("prn.", "prn.", "prn_"), Differ("Aux .log", "Aux .log", "Aux_ .log"),
                      Differ("CONOUT$.txt", "CONOUT$.txt", "CONOUT$_.txt"),
                      // Only the whole part before the first "." names a device.
                      Both("CONSOLE.mp4", "CONSOLE.mp4"), Both("COM10.txt", "COM10.txt"),
                      Both("COM0", "COM0"), Both("xnul.mp4", "xnul.mp4"),
                      Both("CON-1.mp4", "CON-1.mp4"), Both("mp4.con", "mp4.con")));

// At the limit nothing changes; past it the name is cut between characters before its
// extension. A character of four bytes is two UTF-16 units.
INSTANTIATE_TEST_SUITE_P(
    Lengths, SafeFileNameTest,
    ::testing::Values(
        Both(Times(255, "a"), Times(255, "a")), Both(Times(256, "a"), Times(255, "a")),
        Both(Times(252, "a") + ".mp4", Times(251, "a") + ".mp4"),
        Both(Times(127, "é") + "a", Times(127, "é") + "a"),
        Differ(Times(128, "é"), Times(127, "é"), Times(128, "é")),
        Both(Times(85, "测"), Times(85, "测")),
        Differ(Times(300, "测") + ".mp4", Times(83, "测") + ".mp4", Times(251, "测") + ".mp4"),
        Differ(Times(255, "测"), Times(85, "测"), Times(255, "测")),
        Differ("a" + Times(64, "😀"), "a" + Times(63, "😀"), "a" + Times(64, "😀")),
        Differ("a" + Times(128, "😀"), "a" + Times(63, "😀"), "a" + Times(127, "😀")),
        Differ(Times(127, "😀") + "a", Times(63, "😀"), Times(127, "😀") + "a"),
        // The extension may be in any characters.
        Differ(Times(300, "a") + ".测试", Times(248, "a") + ".测试", Times(252, "a") + ".测试"),
        // Sixteen characters after the last "." are an extension; seventeen are not.
        Both(Times(250, "a") + "." + Times(16, "b"), Times(238, "a") + "." + Times(16, "b")),
        Both(Times(250, "a") + "." + Times(17, "b"), Times(250, "a") + "." + Times(4, "b")),
        // A device name and a trailing dot are seen to before the cut, a cut's end after it.
        Differ("nul." + Times(300, "x"), "nul." + Times(251, "x"), "nul_." + Times(250, "x")),
        Differ(Times(254, "a") + " " + Times(9, "b"), Times(254, "a") + " ", Times(254, "a"))));

// Whatever bytes come, the result is whole characters, holds no separator (nor, for Windows,
// anything Windows refuses) and fits the limit.
TEST(SafeFileName, NeverGivesASeparatorOrABrokenCharacter) {
  for (const PathStyle style : {PathStyle::kPosix, PathStyle::kWindows}) {
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      for (int next = 0x01; next <= 0x7F; ++next) {
        const std::string name = Times(200, "测") + static_cast<char>(lead) +
                                 static_cast<char>(next) + static_cast<char>(lead);
        const std::string safe = SafeFileName(name, style);
        const std::string refused = style == PathStyle::kWindows ? "/\\<>:\"|?*" : "/\\";
        EXPECT_EQ(safe.find_first_of(refused), std::string::npos) << lead << " " << next;
        EXPECT_TRUE(IsUtf8(safe)) << lead << " " << next;
        EXPECT_LE(LimitUnits(safe, style), 255u);
      }
    }
  }
}

}  // namespace
}  // namespace quorvane
