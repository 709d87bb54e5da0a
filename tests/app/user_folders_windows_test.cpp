#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/user_folders.h"

namespace quorvane {
namespace {

std::filesystem::path FromUtf8(const std::string& path) {
  return std::u8string(path.begin(), path.end());
}

// Each folder is the shell's known folder followed by our own, ending with "\"; the known
// folder exists, so the one level below it can be made.
TEST(UserFoldersWindowsTest, KnownFoldersFollowedByOurs) {
  const struct {
    std::string folder;
    std::string own;
  } cases[] = {{DownloadFolder(), "\\Taldrin\\"}, {SkinFolder(), "\\quorvane\\"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    ASSERT_TRUE(c.folder.ends_with(c.own));
    const std::string known = c.folder.substr(0, c.folder.size() - c.own.size());
    EXPECT_EQ(known.substr(1, 2), ":\\");
    EXPECT_TRUE(std::filesystem::is_directory(FromUtf8(known)));
  }
}

}  // namespace
}  // namespace quorvane
