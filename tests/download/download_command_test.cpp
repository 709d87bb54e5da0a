#include "download/download_command.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "downloader_fixture.h"
#include "support/child_process.h"
#include "support/recording_window.h"

namespace quorvane::test {
namespace {

class DownloadCommandTest : public ::testing::Test {
 protected:
  DownloadCommandTest() {
    // The folder box starts as a download folder followed by "Taldrin/".
    window.texts[Control::编辑框_路径] = folder + "/Taldrin/";
    window.texts[Control::编辑框_名称] = "a.zip";
    resolved.downloadAddress = "http://127.0.0.1/a.zip";
  }
  ~DownloadCommandTest() override { std::filesystem::remove_all(folder); }

  std::string folder = MakeTempFolder("download-command-test");
  RecordingWindow window;
  ResolvedFile resolved;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FakeRequest> request = std::make_shared<FakeRequest>(*clock);
  int requestsMade = 0;
  RangeDownloader downloader{[this]() -> std::shared_ptr<HttpRequest> {
                               ++requestsMade;
                               return request;
                             },
                             clock};
};

TEST_F(DownloadCommandTest, WarnsWhenNothingHasBeenResolved) {
  resolved.downloadAddress.clear();

  DownloadCommand(window, resolved, downloader);

  ASSERT_EQ(window.messageBoxes.size(), 1u);
  EXPECT_EQ(window.messageBoxes[0].message, Cp936("下载地址不正确，请检查地址是否已经解析！"));
  EXPECT_EQ(window.messageBoxes[0].title, Cp936("友情提醒："));
  EXPECT_EQ(window.messageBoxes[0].buttons, 0);
  EXPECT_EQ(requestsMade, 0);
  EXPECT_FALSE(downloader.initialised());
}

TEST_F(DownloadCommandTest, CreatesTheFolderAndDownloadsIntoIt) {
  request->replies = {RangeReply(0, 899, 900)};

  DownloadCommand(window, resolved, downloader);

  const std::string path = folder + "/Taldrin/a.zip";
  EXPECT_EQ(ReadWholeFileBytes(path), RemoteBytes(0, 900));
  ASSERT_EQ(request->sent.size(), 1u);
  EXPECT_EQ(request->sent[0].url, resolved.downloadAddress);
  EXPECT_EQ(request->sent[0].Header("Range"), "bytes=0-20479");
  EXPECT_EQ(downloader.timeoutMs(), 204800);
  EXPECT_EQ(
      window.texts[Control::透明标签1],
      Concat(Text(path), Cp936("\r\n文件尺寸：900Bit\r\n下载进度：100%\r\n下载速度：0 KB/S")));
  EXPECT_EQ(window.positions[Control::进度条1], 100);
  ASSERT_EQ(window.messageBoxes.size(), 1u);
  EXPECT_EQ(window.messageBoxes[0].message, Cp936("下载完毕"));
  EXPECT_EQ(window.messageBoxes[0].title, Cp936("信息："));
}

TEST_F(DownloadCommandTest, PutsTheFileInsideAFolderTypedWithoutItsSeparator) {
  window.texts[Control::编辑框_路径] = folder + "/Down";
  request->replies = {RangeReply(0, 899, 900)};

  DownloadCommand(window, resolved, downloader);

  EXPECT_EQ(ReadWholeFileBytes(folder + "/Down/a.zip"), RemoteBytes(0, 900));
  EXPECT_FALSE(FileExists(folder + "/Downa.zip"));
}

TEST_F(DownloadCommandTest, CreatesOneFolderLevelOnly) {
  window.texts[Control::编辑框_路径] = folder + "/one/two/";

  DownloadCommand(window, resolved, downloader);

  EXPECT_FALSE(FileExists(folder + "/one"));
  ASSERT_EQ(window.messageBoxes.size(), 1u);
  EXPECT_EQ(window.messageBoxes[0].message, Cp936("本地文件无法打开"));
}

TEST_F(DownloadCommandTest, ALaterClickStartsAgainWithTheSameRoutines) {
  // A failure that is not retried: the click ends with it.
  FakeReply unavailable;
  unavailable.status = 501;
  unavailable.statusText = "Service Unavailable";
  request->replies = {unavailable, RangeReply(0, 899, 900)};

  DownloadCommand(window, resolved, downloader);
  DownloadCommand(window, resolved, downloader);

  EXPECT_EQ(requestsMade, 1);
  ASSERT_EQ(window.messageBoxes.size(), 2u);
  EXPECT_EQ(window.messageBoxes[0].message, "Service Unavailable");
  EXPECT_EQ(window.messageBoxes[1].message, Cp936("下载完毕"));
}

// The window retries what may pass: while it waits, the label says why and for how long, and
// the window's routine runs; a stop from it ends the download at once, keeping every byte.
TEST_F(DownloadCommandTest, SaysTheRetryItWaitsForAndStopsAtOnceWhenAsked) {
  FakeReply unavailable;
  unavailable.status = 503;
  unavailable.statusText = "Service Unavailable";
  request->replies = {RangeReply(0, 20479, 40960), unavailable, unavailable};
  std::vector<Text> labels;
  std::int64_t stoppedAt = 0;
  const std::function<void()> whileWaiting = [&] {
    labels.push_back(window.texts[Control::透明标签1]);
    if (labels.size() == 2) {
      stoppedAt = clock->now;
      downloader.Abort();
    }
  };

  DownloadCommand(window, resolved, downloader, whileWaiting);

  const Text path(folder + "/Taldrin/a.zip");
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(clock->now, stoppedAt);
  EXPECT_EQ(labels[0], Concat(path, Cp936("\r\n下载出错：Service Unavailable\r\n立即重试（第 1 "
                                          "次，共 5 次）")));
  EXPECT_EQ(labels[1], Concat(path, Cp936("\r\n下载出错：Service Unavailable\r\n1 秒后重试（第 "
                                          "2 次，共 5 次）")));
  ASSERT_EQ(window.messageBoxes.size(), 1u);
  EXPECT_EQ(window.messageBoxes[0].message, Cp936("用户中止了下载"));
  EXPECT_EQ(ReadWholeFileBytes(folder + "/Taldrin/a.zip"), RemoteBytes(0, 20480));
}

// A link planted in the folder under the resolved name is refused, wherever it points.
TEST_F(DownloadCommandTest, RefusesALinkPlantedUnderTheName) {
  std::filesystem::create_directories(folder + "/Taldrin");
  const std::string elsewhere = folder + "/elsewhere";
  WriteWholeFile(elsewhere, RemoteBytes(0, 100));
  MakeSymbolicLink(elsewhere, folder + "/Taldrin/a.zip");
  if (IsSkipped()) return;
  request->replies = {RangeReply(100, 899, 900)};

  DownloadCommand(window, resolved, downloader);

  EXPECT_TRUE(request->sent.empty());
  ASSERT_EQ(window.messageBoxes.size(), 1u);
  EXPECT_EQ(window.messageBoxes[0].message, Cp936("本地文件是符号链接，拒绝写入！"));
  EXPECT_EQ(ReadWholeFileBytes(elsewhere), RemoteBytes(0, 100));
}

// The 900 remote bytes have the MD5 cd78cc56979a5e3cce5c1b6e3ec4203d. A stale file of the same
// length under the name ends in a 416 naming that length: complete as far as the server can
// tell, and only its MD5 shows that it is another file.
TEST_F(DownloadCommandTest, ChecksTheCompleteFileAgainstTheResolvedMd5) {
  const std::string path = folder + "/Taldrin/a.zip";
  const Bytes stale = TextToBytes(std::string(900, 's'));
  const Bytes prefix(stale.begin(), stale.begin() + 400);
  FakeReply endOfFile;
  endOfFile.status = 416;
  endOfFile.contentRange = "bytes */900";
  const struct {
    const char* name;
    const char* md5;
    Bytes before;
    FakeReply reply;
    const char* message;  // UTF-8
  } cases[] = {
      {"match",
       "cd78cc56979a5e3cce5c1b6e3ec4203d",
       {},
       RangeReply(0, 899, 900),
       "下载完毕\r\n文件 MD5 校验通过：cd78cc56979a5e3cce5c1b6e3ec4203d"},
      {"stale file", "cd78cc56979a5e3cce5c1b6e3ec4203d", stale, endOfFile,
       "下载完毕\r\n文件 MD5 校验失败！应为 cd78cc56979a5e3cce5c1b6e3ec4203d，实际为 "
       "7c56b6d52ad386cd38d55b0c36934fcd"},
      // Resumed: the bytes of an earlier run count as much as those appended now.
      {"resumed", "cd78cc56979a5e3cce5c1b6e3ec4203d", RemoteBytes(0, 400),
       RangeReply(400, 899, 900),
       "下载完毕\r\n文件 MD5 校验通过：cd78cc56979a5e3cce5c1b6e3ec4203d"},
      {"resumed over stale bytes", "cd78cc56979a5e3cce5c1b6e3ec4203d", prefix,
       RangeReply(400, 899, 900),
       "下载完毕\r\n文件 MD5 校验失败！应为 cd78cc56979a5e3cce5c1b6e3ec4203d，实际为 "
       "6b1420b4d14646719080526c2811f534"},
      // No MD5 stated in a usable form: nothing to compare.
      {"no md5", "", {}, RangeReply(0, 899, 900), "下载完毕"},
      {"not hex", "cd78cc56979a5e3cce5c1b6e3ec4203z", {}, RangeReply(0, 899, 900), "下载完毕"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder + "/Taldrin");
    if (!c.before.empty()) {
      std::filesystem::create_directories(folder + "/Taldrin");
      WriteWholeFile(path, c.before);
    }
    resolved.fileMd5 = c.md5;
    request->replies = {c.reply};
    window.messageBoxes.clear();

    DownloadCommand(window, resolved, downloader);

    ASSERT_EQ(window.messageBoxes.size(), 1u);
    EXPECT_EQ(window.messageBoxes[0].message, Cp936(c.message));
    EXPECT_EQ(window.messageBoxes[0].title, Cp936("信息："));
    // A stale file is kept as it was, never deleted or changed; a prefix is continued.
    Bytes after = c.before;
    const auto kept = static_cast<std::int64_t>(c.before.size());
    const Bytes rest = RemoteBytes(kept, 900 - kept);
    after.insert(after.end(), rest.begin(), rest.end());
    EXPECT_EQ(ReadWholeFileBytes(path), after);
  }
}

// The server's reason phrase is shown as it is, even when it reads like our own success.
TEST_F(DownloadCommandTest, AFailureThatReadsLikeSuccessIsNeitherCheckedNorKept) {
  resolved.fileMd5 = "cd78cc56979a5e3cce5c1b6e3ec4203d";
  FakeReply failure;
  failure.status = 501;
  failure.statusText = Cp936("下载完毕");
  request->replies = {failure};

  DownloadCommand(window, resolved, downloader);

  ASSERT_EQ(window.messageBoxes.size(), 1u);
  EXPECT_EQ(window.messageBoxes[0].message, Cp936("下载完毕"));
  EXPECT_FALSE(FileExists(folder + "/Taldrin/a.zip"));
}

TEST(ShowProgress, WritesTheFourLinesAndMovesTheBar) {
  const struct {
    std::int64_t total;
    std::int32_t speed;
    std::int32_t percentage;
    const char* label;  // UTF-8
  } cases[] = {
      {900, 312, 40, "/d/a.zip\r\n文件尺寸：900Bit\r\n下载进度：40%\r\n下载速度：312 KB/S"},
      {5368710120, 0, 99,
       "/d/a.zip\r\n文件尺寸：5368710120Bit\r\n下载进度：99%\r\n下载速度：0 KB/S"},
  };
  for (const auto& c : cases) {
    RecordingWindow window;
    OnProgress(window, "/d/a.zip", c.total, c.speed, c.percentage);
    EXPECT_EQ(window.texts[Control::透明标签1], Cp936(c.label));
    EXPECT_EQ(window.positions[Control::进度条1], c.percentage);
  }
}

}  // namespace
}  // namespace quorvane::test
