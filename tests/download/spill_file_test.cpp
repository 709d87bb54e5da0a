#include "download/spill_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/child_process.h"

namespace quorvane::test {
namespace {

bool IsEmptyFolder(const std::string& folder) {
  return std::filesystem::is_empty(std::filesystem::u8path(folder));
}

// The store of a download's waiting ranges holds bytes at their places, in the download's own
// folder, and leaves nothing there once it goes; where no file can be made, there is none.
TEST(SpillFileTest, HoldsBytesAtTheirPlacesAndLeavesNothingBehind) {
  const std::string root = MakeTempFolder("spill-test");
  for (const std::string name : {"plain", "Łukasz Ørsted"}) {
    SCOPED_TRACE(name);
    const std::string folder = root + "/" + name;
    std::filesystem::create_directory(std::filesystem::u8path(folder));
    {
      const std::shared_ptr<SpillFile> spill = SpillFile::OpenBeside(LocalPath{folder + "/a.bin"});
      ASSERT_TRUE(spill);
#ifndef _WIN32
      // No name leads to it, however the program ends.
      EXPECT_TRUE(IsEmptyFolder(folder));
#endif
      const std::string later = "abc";
      const std::string first = "de";
      ASSERT_TRUE(spill->WriteAt(5, reinterpret_cast<const std::uint8_t*>(later.data()), 3));
      ASSERT_TRUE(spill->WriteAt(0, reinterpret_cast<const std::uint8_t*>(first.data()), 2));
      std::string read(8, 'x');
      ASSERT_TRUE(spill->ReadAt(0, reinterpret_cast<std::uint8_t*>(read.data()), 8));
      EXPECT_EQ(read, std::string("de\0\0\0abc", 8));
      // Bytes given back read as zeros where the file system frees them, else as they were.
      spill->Release(5, 2);
      ASSERT_TRUE(spill->ReadAt(0, reinterpret_cast<std::uint8_t*>(read.data()), 8));
      EXPECT_TRUE(read == std::string("de\0\0\0\0\0c", 8) || read == std::string("de\0\0\0abc", 8));
      EXPECT_FALSE(spill->ReadAt(6, reinterpret_cast<std::uint8_t*>(read.data()), 8));
      EXPECT_FALSE(spill->failureReason().empty());
    }
    EXPECT_TRUE(IsEmptyFolder(folder));
  }
  EXPECT_FALSE(SpillFile::OpenBeside(LocalPath{root + "/missing/a.bin"}));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace quorvane::test
