#include "download/running_md5.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "download/md5_check.h"
#include "support/child_process.h"
#include "support/downloader_fixture.h"

namespace quorvane::test {
namespace {

class RunningMd5Test : public ::testing::Test {
 protected:
  ~RunningMd5Test() override { std::filesystem::remove_all(folder); }

  std::string folder = MakeTempFolder("running-md5-test");
  std::string path = folder + "/file.bin";
};

// What a transfer leaves: the file that was there, then the pieces appended. The MD5 is the whole
// file's, as reading it again tells it; the larger files span several read blocks.
TEST_F(RunningMd5Test, HashesThePartThatWasThereAndEveryAppend) {
  const struct {
    const char* name;
    Bytes before;
    std::vector<Bytes> pieces;
  } cases[] = {
      {"nothing at all", {}, {}},
      {"new file", {}, {RemoteBytes(0, 1000), RemoteBytes(1000, 2621447)}},
      {"resumed", RemoteBytes(0, 2621447), {RemoteBytes(2621447, 20480), RemoteBytes(2641927, 7)}},
      {"complete before, nothing appended", TextToBytes(std::string(3000000, 's')), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    if (!c.before.empty()) WriteWholeFile(path, c.before);
    AppendFile file;
    ASSERT_EQ(file.Open(LocalPath{path}, TargetLinks::kRefuse), AppendFile::OpenResult::kOpened);
    RunningMd5 md5(file);
    for (const Bytes& piece : c.pieces) ASSERT_TRUE(file.Append(piece));

    const Text hashed = md5.Finish({});
    // As after a transfer: Windows reads the file again only once it is closed.
    file.Close();

    EXPECT_EQ(hashed, FileMd5(LocalPath{path}, TargetLinks::kRefuse, {}));
  }
}

// A transfer that did not complete leaves the hash half done, in the middle of the file.
TEST_F(RunningMd5Test, GoesUnfinishedAndLeavesTheFileToAppendTo) {
  WriteWholeFile(path, RemoteBytes(0, 8 * 1024 * 1024));
  AppendFile file;
  ASSERT_EQ(file.Open(LocalPath{path}, TargetLinks::kRefuse), AppendFile::OpenResult::kOpened);
  {
    RunningMd5 md5(file);
    ASSERT_TRUE(file.Append(RemoteBytes(0, 10)));
  }
  // The routine went with the hash: appends go on without it.
  EXPECT_TRUE(file.Append(RemoteBytes(10, 10)));
}

#ifndef _WIN32
// The lock keeps other transfers out, but not every program: bytes someone else added or cut
// make the file another than the one hashed, and only reading it again tells its MD5.
TEST_F(RunningMd5Test, KnowsNoMd5OfAFileSomeoneElseChanged) {
  const struct {
    const char* name;
    void (*change)(const std::string& path);
  } cases[] = {
      {"added to",
       [](const std::string& name) {
         std::ofstream(name, std::ios::app | std::ios::binary) << 'x';
       }},
      {"cut", [](const std::string& name) { std::filesystem::resize_file(name, 1000); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(path, RemoteBytes(0, 3000000));
    AppendFile file;
    ASSERT_EQ(file.Open(LocalPath{path}, TargetLinks::kRefuse), AppendFile::OpenResult::kOpened);
    RunningMd5 md5(file);
    ASSERT_TRUE(file.Append(RemoteBytes(3000000, 20480)));
    c.change(path);

    EXPECT_EQ(md5.Finish({}), "");
  }
}
#endif

}  // namespace
}  // namespace quorvane::test
