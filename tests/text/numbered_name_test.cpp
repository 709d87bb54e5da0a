/*
 * Checks where a number goes into a file name, and how the name is cut from its path. Both depend
 * on the path style, which decides what counts as a separator.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/numbered_name.h"

namespace quorvane {
namespace {

TEST(NumberedNameTest, PutsTheNumberBeforeTheExtensionOfTheNameOnly) {
  // Only the last dot starts an extension, so "a.tar.gz" becomes "a.tar (2).gz". A dot that opens
  // the name starts none, so ".bashrc" gets its number at the end.
  const struct {
    std::string path;
    PathStyle style;
    std::string expected;
  } cases[] = {
      {"/d/movie.mp4", PathStyle::kPosix, "/d/movie (2).mp4"},
      {"/d/README", PathStyle::kPosix, "/d/README (2)"},
      {"/d/.bashrc", PathStyle::kPosix, "/d/.bashrc (2)"},
      {"/d/a.tar.gz", PathStyle::kPosix, "/d/a.tar (2).gz"},
      // A dot in a folder's name is no extension of the file's.
      {"/d.v1/README", PathStyle::kPosix, "/d.v1/README (2)"},
      {"D:\\d.v1\\README", PathStyle::kWindows, "D:\\d.v1\\README (2)"},
      {"/下载/电影.mkv", PathStyle::kPosix, "/下载/电影 (2).mkv"},
      {"movie.mp4", PathStyle::kPosix, "movie (2).mp4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberedName(c.path, 2, c.style), c.expected) << c.path;
  }
  EXPECT_EQ(FileNameOf("/下载/电影 (2).mkv", PathStyle::kPosix), "电影 (2).mkv");
  // Windows style accepts both separators, even mixed in one path.
  EXPECT_EQ(FileNameOf("D:\\d/a.zip", PathStyle::kWindows), "a.zip");
  EXPECT_EQ(FileNameOf("a.zip", PathStyle::kWindows), "a.zip");
}

}  // namespace
}  // namespace quorvane
