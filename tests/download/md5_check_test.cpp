#include "download/md5_check.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/downloader_fixture.h"

namespace quorvane::test {
namespace {

class Md5CheckTest : public ::testing::Test {
 protected:
  ~Md5CheckTest() override { std::filesystem::remove_all(folder); }

  std::string folder = MakeTempFolder("md5-check-test");
  std::string path = folder + "/file.bin";
};

TEST(IsMd5Text, AcceptsExactlyThirtyTwoHexDigits) {
  EXPECT_TRUE(IsMd5Text("0123456789abcdef0123456789ABCDEF"));
  for (const char* text :
       {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
        "0123456789abcdef0123456789abcdeg", " 123456789abcdef0123456789abcdef"}) {
    EXPECT_FALSE(IsMd5Text(text)) << text;
  }
}

// Digests as md5sum gives them; the large file spans several read blocks and ends inside one.
TEST_F(Md5CheckTest, HashesWholeFilesOfAnySize) {
  const struct {
    Bytes content;
    const char* md5;
  } cases[] = {
      {{}, "d41d8cd98f00b204e9800998ecf8427e"},
      {TextToBytes("abc"), "900150983cd24fb0d6963f7d28e17f72"},
      {RemoteBytes(0, 2621447), "71c3773c72c9fabedee5c67e9a286efd"},
  };
  for (const auto& c : cases) {
    WriteWholeFile(path, c.content);
    EXPECT_EQ(FileMd5(LocalPath{path}, TargetLinks::kRefuse, {}), c.md5);
  }
}

TEST_F(Md5CheckTest, SaysTheVerdictInOneLineAndLeavesTheFileAlone) {
  WriteWholeFile(path, TextToBytes("abc"));
  const struct {
    const char* expected;
    OutcomeCode code;
    const char* line;  // UTF-8
  } cases[] = {
      {"900150983cd24fb0d6963f7d28e17f72", OutcomeCode::kMd5Match,
       "文件 MD5 校验通过：900150983cd24fb0d6963f7d28e17f72"},
      {"900150983CD24FB0D6963F7D28E17F72", OutcomeCode::kMd5Match,
       "文件 MD5 校验通过：900150983cd24fb0d6963f7d28e17f72"},
      {"d41d8cd98f00b204e9800998ecf8427e", OutcomeCode::kMd5Mismatch,
       "文件 MD5 校验失败！应为 d41d8cd98f00b204e9800998ecf8427e，实际为 "
       "900150983cd24fb0d6963f7d28e17f72"},
  };
  for (const auto& c : cases) {
    const Outcome check =
        Md5Outcome(FinishedFileMd5({}, LocalPath{path}, TargetLinks::kRefuse, {}), c.expected);
    EXPECT_EQ(check.code, c.code);
    EXPECT_EQ(check.text, Cp936(c.line));
    EXPECT_EQ(ReadWholeFileBytes(path), TextToBytes("abc"));
  }
}

TEST_F(Md5CheckTest, ReadsNothingButAFile) {
#ifndef _WIN32
  // A pipe under the name would block a reader that waits for a writer.
  const std::string pipe = folder + "/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(FileMd5(LocalPath{pipe}, TargetLinks::kRefuse, {}), "");
#endif
  EXPECT_EQ(FileMd5(LocalPath{folder}, TargetLinks::kRefuse, {}), "");
  EXPECT_EQ(FileMd5(LocalPath{folder + "/missing"}, TargetLinks::kRefuse, {}), "");
}

TEST_F(Md5CheckTest, ReadsNoLinkUnlessAllowed) {
  WriteWholeFile(folder + "/real.bin", TextToBytes("abc"));
  MakeSymbolicLink(folder + "/real.bin", path);
  if (IsSkipped()) return;
  EXPECT_EQ(FileMd5(LocalPath{path}, TargetLinks::kFollow, {}), "900150983cd24fb0d6963f7d28e17f72");
  const Outcome refused = Md5Outcome(FinishedFileMd5({}, LocalPath{path}, TargetLinks::kRefuse, {}),
                                     "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(refused.code, OutcomeCode::kMd5Unreadable);
  EXPECT_EQ(refused.text, Cp936("无法读取本地文件，未能校验 MD5！"));
}

}  // namespace
}  // namespace quorvane::test
