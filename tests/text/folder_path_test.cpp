/*
 * Checks that a folder and a file name are joined by exactly one separator, chosen by the path
 * style. An empty folder gives the bare name, since a separator there would point at the root.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/folder_path.h"

namespace quorvane {
namespace {

TEST(FolderPathTest, JoinsFolderAndNameWithOneSeparator) {
  // Under kWindows a trailing "/" already counts as a separator and is kept, so "D:\Down/" gives
  // "D:\Down/a.zip". A bare "D:" gains a backslash like any other folder.
  const struct {
    std::string folder;
    PathStyle style;
    std::string expected;
  } cases[] = {
      {"D:\\Down", PathStyle::kWindows, "D:\\Down\\a.zip"},
      {"D:\\Down\\", PathStyle::kWindows, "D:\\Down\\a.zip"},
      {"D:\\Down/", PathStyle::kWindows, "D:\\Down/a.zip"},
      {"D:", PathStyle::kWindows, "D:\\a.zip"},
      {"C:\\users\\Łukasz Ørsted", PathStyle::kWindows, "C:\\users\\Łukasz Ørsted\\a.zip"},
      {"C:\\下载\\", PathStyle::kWindows, "C:\\下载\\a.zip"},
      {"/home/u/Down", PathStyle::kPosix, "/home/u/Down/a.zip"},
      {"/home/u/下载", PathStyle::kPosix, "/home/u/下载/a.zip"},
      {"/home/u/下载/", PathStyle::kPosix, "/home/u/下载/a.zip"},
      {"/", PathStyle::kPosix, "/a.zip"},
      // On POSIX systems "\" is a character of a name like any other.
      {"/home/u/Down\\", PathStyle::kPosix, "/home/u/Down\\/a.zip"},
      {"", PathStyle::kWindows, "a.zip"},
      {"", PathStyle::kPosix, "a.zip"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinUtf8FolderAndName(c.folder, "a.zip", c.style), c.expected) << c.folder;
  }
}

}  // namespace
}  // namespace quorvane
