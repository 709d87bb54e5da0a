/*
 * Builds a temporary folder with the sample file, an nginx that serves it and a resolver that
 * points to it, and removes them after each test.
 */
#include "sample_road.h"

#include <filesystem>

#include "support/child_process.h"
#include "support/whole_file.h"

namespace quorvane::test {

SampleRoad::SampleRoad(const std::string& folderPrefix) : folder_(MakeTempFolder(folderPrefix)) {}

void SampleRoad::SetUp() {
  ASSERT_FALSE(folder_.empty());
  std::filesystem::create_directories(folder_ + "/www");
  WriteWholeFile(SamplePath(), data_);
  nginx_ = std::make_unique<NginxFixture>(folder_ + "/www");
  ASSERT_TRUE(nginx_->ready()) << nginx_->ErrorLog();
  // Comes after nginx, whose address goes into the resolver's options.
  resolver_ = std::make_unique<StandInResolver>(
      StandInResolver::Options{.downloadBase = nginx_->Url(""), .sampleFile = SamplePath()});
  ASSERT_TRUE(resolver_->started());
}

void SampleRoad::TearDown() {
  resolver_.reset();
  nginx_.reset();
  std::filesystem::remove_all(folder_);
}

}  // namespace quorvane::test
