#include <gtest/gtest.h>

#include <string>

#include "text/folder_path.h"

namespace quorvane {
namespace {

// "\x95\x5C" is one character of code page 936 whose second byte is the code of "\".
TEST(FolderPathTest, JoinsFolderAndNameWithOneSeparator) {
  const struct {
    Text folder;
    PathStyle style;
    Text expected;
  } cases[] = {
      {"D:\\Down", PathStyle::kWindows, "D:\\Down\\a.zip"},
      {"D:\\Down\\", PathStyle::kWindows, "D:\\Down\\a.zip"},
      {"D:\\Down/", PathStyle::kWindows, "D:\\Down/a.zip"},
      {"D:", PathStyle::kWindows, "D:\\a.zip"},
      {"D:\\\x95\x5C", PathStyle::kWindows, "D:\\\x95\x5C\\a.zip"},
      {"D:\\\x95\x5C\\", PathStyle::kWindows, "D:\\\x95\x5C\\a.zip"},
      {"D:\\\xCF\xC2\xD4\xD8", PathStyle::kWindows, "D:\\\xCF\xC2\xD4\xD8\\a.zip"},
      {"/home/u/Down", PathStyle::kPosix, "/home/u/Down/a.zip"},
      {"/home/u/Down/", PathStyle::kPosix, "/home/u/Down/a.zip"},
      {"/", PathStyle::kPosix, "/a.zip"},
      // On POSIX systems "\" is a character of a name like any other.
      {"/home/u/Down\\", PathStyle::kPosix, "/home/u/Down\\/a.zip"},
      {"/home/u/\x95\x5C", PathStyle::kPosix, "/home/u/\x95\x5C/a.zip"},
      {"", PathStyle::kWindows, "a.zip"},
      {"", PathStyle::kPosix, "a.zip"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinFolderAndName(c.folder, "a.zip", c.style), c.expected) << c.folder;
  }
}

TEST(FolderPathTest, JoinsUtf8FolderAndName) {
  const struct {
    std::string folder;
    PathStyle style;
    std::string expected;
  } cases[] = {
      {"C:\\users\\Łukasz Ørsted", PathStyle::kWindows, "C:\\users\\Łukasz Ørsted\\a.zip"},
      {"C:\\下载\\", PathStyle::kWindows, "C:\\下载\\a.zip"},
      {"/home/u/下载", PathStyle::kPosix, "/home/u/下载/a.zip"},
      {"/home/u/下载/", PathStyle::kPosix, "/home/u/下载/a.zip"},
      {"", PathStyle::kPosix, "a.zip"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinUtf8FolderAndName(c.folder, "a.zip", c.style), c.expected) << c.folder;
  }
}

}  // namespace
}  // namespace quorvane
