#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cli_process.h"
#include "support/nginx_fixture.h"
#include "support/stand_in_resolver.h"

namespace quorvane::test {

// The whole road: the stand-in service resolves the sample link to a file that nginx serves,
// named with Chinese letters and a blank.
class SampleRoad : public ::testing::Test {
 protected:
  explicit SampleRoad(const std::string& folderPrefix);
  void SetUp() override;
  void TearDown() override;

  [[nodiscard]] std::string SamplePath() const { return folder_ + "/www/样例 文件.bin"; }

  const std::string folder_;
  const std::string data_ = Pattern(100 * 1024 + 3);
  std::unique_ptr<NginxFixture> nginx_;
  std::unique_ptr<StandInResolver> resolver_;
};

}  // namespace quorvane::test
