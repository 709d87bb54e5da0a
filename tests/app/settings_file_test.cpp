#include "app/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/whole_file.h"

namespace quorvane {
namespace {

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = test::MakeTempFolder("quorvane-settings");
    path_ = (std::filesystem::path(folder_) / "Quorvane" / "settings").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string folder_;
  std::string path_;
};

// Written into a folder that does not exist yet, read back as written; the base the user put
// in the file stays when the program writes its own values, and no other file is left behind.
TEST_F(SettingsFileTest, WhatIsWrittenIsReadBackAndTheUsersBaseStays) {
  EXPECT_FALSE(ReadSettingsFile(path_).connections);
  ASSERT_TRUE(WriteSettingsFile(path_, 4, "/下载/文件夹/"));
  StoredSettings stored = ReadSettingsFile(path_);
  EXPECT_EQ(stored.connections, "4");
  EXPECT_EQ(stored.folder, "/下载/文件夹/");
  EXPECT_FALSE(stored.resolverBase);

  // As the user writes it, in plain text.
  test::WriteWholeFile(path_, "[resolve]\nbase=https://moved.example/baidu/?url=\n");
  ASSERT_TRUE(WriteSettingsFile(path_, 16, "C:\\Users\\u\\Downloads\\"));
  stored = ReadSettingsFile(path_);
  EXPECT_EQ(stored.connections, "16");
  EXPECT_EQ(stored.folder, "C:\\Users\\u\\Downloads\\");
  EXPECT_EQ(stored.resolverBase, "https://moved.example/baidu/?url=");
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(std::filesystem::path(path_).parent_path()),
                    std::filesystem::directory_iterator()),
      1);
}

// Garbage gives no value, and the program's next write replaces it with a file that reads.
TEST_F(SettingsFileTest, AGarbledFileGivesNoValuesAndIsReplacedByTheNextWrite) {
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
  const char kGarbage[] = "\x00\xff garbage\n[download\nconnections\n";
  test::WriteWholeFile(path_, std::string(kGarbage, sizeof kGarbage - 1));
  const StoredSettings stored = ReadSettingsFile(path_);
  EXPECT_FALSE(stored.connections);
  EXPECT_FALSE(stored.folder);
  ASSERT_TRUE(WriteSettingsFile(path_, 2, "/a/"));
  EXPECT_EQ(ReadSettingsFile(path_).connections, "2");
}

}  // namespace
}  // namespace quorvane
