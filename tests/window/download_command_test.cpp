#include "window/download_command.h"
#include "window/parallel_download_command.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "download/md5_check.h"
#include "support/child_process.h"
#include "support/downloader_fixture.h"
#include "support/recording_window.h"
#include "support/whole_file.h"

namespace quorvane::test {
namespace {

class DownloadCommandTest : public ::testing::Test {
 protected:
  DownloadCommandTest() {
    // The folder box starts as a download folder followed by "Taldrin/".
    window.unicodeTexts[Control::编辑框_路径] = folder + "/Taldrin/";
    window.unicodeTexts[Control::编辑框_名称] = "a.zip";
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

// The boxes' texts name the file as typed: any characters, a folder with or without its
// separator; and nothing lands anywhere else.
TEST_F(DownloadCommandTest, SavesUnderTheFolderAndNameAsTyped) {
  const struct {
    const char* folder;  // under the test's folder
    const char* name;
    const char* file;  // where the bytes land, under the test's folder; none on a failure
  } cases[] = {
      {"Łukasz Ørsted/", "a.zip", "Łukasz Ørsted/a.zip"},
      {"Down", "한국어.bin", "Down/한국어.bin"},
      {"下载\\", "naïve 😀.bin", "下载/naïve 😀.bin"},
      // Something that is not a folder under the folder's name: nothing is written anywhere.
      {"blocker", "a.zip", nullptr},
  };
  const auto u8path = [](const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
#ifndef _WIN32
    // "\\" is a character of a name on POSIX systems; "/" stands in for it there.
    std::string typed = c.folder;
    if (typed.ends_with('\\')) typed.back() = '/';
#else
    const std::string typed = c.folder;
#endif
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    WriteWholeFile(folder + "/blocker", "not a folder");
    window.unicodeTexts[Control::编辑框_路径] = folder + "/" + typed;
    window.unicodeTexts[Control::编辑框_名称] = c.name;
    request->replies = {RangeReply(0, 899, 900)};
    window.messageBoxes.clear();

    DownloadCommand(window, resolved, downloader);

    std::set<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(u8path(folder))) {
      if (entry.is_regular_file()) {
        const std::u8string relative =
            entry.path().lexically_relative(u8path(folder)).generic_u8string();
        found.emplace(relative.begin(), relative.end());
      }
    }
    ASSERT_EQ(window.messageBoxes.size(), 1u);
    EXPECT_EQ(ReadWholeFileBytes(folder + "/blocker"), TextToBytes("not a folder"));
    if (c.file == nullptr) {
      const Text cause = Cp936("下载文件夹无法创建，同名的文件已经存在：");
      EXPECT_EQ(window.messageBoxes[0].message.substr(0, cause.size()), cause);
      EXPECT_EQ(found, std::set<std::string>{"blocker"});
      continue;
    }
    EXPECT_EQ(window.messageBoxes[0].message, Cp936("下载完毕"));
    EXPECT_EQ(found, (std::set<std::string>{c.file, "blocker"}));
    std::ifstream saved(u8path(folder + "/" + c.file), std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, RemoteBytes(0, 900));
  }
}

TEST_F(DownloadCommandTest, CreatesOneFolderLevelOnly) {
  window.unicodeTexts[Control::编辑框_路径] = folder + "/one/two/";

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

// The 900 remote bytes have the MD5 cd78cc56979a5e3cce5c1b6e3ec4203d. A file under the name is
// continued only as the remote file's proven start; any other stays as it was and the share goes
// to the next free name, which the name box then shows.
TEST_F(DownloadCommandTest, ChecksTheCompleteFileAgainstTheResolvedMd5) {
  const std::string path = folder + "/Taldrin/a.zip";
  const Bytes stale = TextToBytes(std::string(900, 's'));
  const Bytes stalePrefix(stale.begin(), stale.begin() + 400);
  const struct {
    const char* name;
    const char* md5;
    Bytes before;
    std::deque<FakeReply> replies;
    const char* message;  // UTF-8
    const char* savedAs;
  } cases[] = {
      {"match",
       "cd78cc56979a5e3cce5c1b6e3ec4203d",
       {},
       {RangeReply(0, 899, 900)},
       "下载完毕\r\n文件 MD5 校验通过：cd78cc56979a5e3cce5c1b6e3ec4203d",
       "a.zip"},
      // Every byte came, and the file is still not the one shared: never called complete.
      {"stated md5 not the file's",
       "0123456789abcdef0123456789abcdef",
       {},
       {RangeReply(0, 899, 900)},
       "文件已全部收到，但它不是分享的那个文件！\r\n文件 MD5 校验失败！应为 "
       "0123456789abcdef0123456789abcdef，实际为 cd78cc56979a5e3cce5c1b6e3ec4203d",
       "a.zip"},
      {"stale file",
       "cd78cc56979a5e3cce5c1b6e3ec4203d",
       stale,
       {ProofReply(900, 900), RangeReply(0, 899, 900)},
       "本地已有同名文件，但它不是这个文件的开头部分，未作改动；已另存为：a (1).zip\r\n"
       "下载完毕\r\n文件 MD5 校验通过：cd78cc56979a5e3cce5c1b6e3ec4203d",
       "a (1).zip"},
      // Resumed: the bytes of an earlier run count as much as those appended now.
      {"resumed",
       "cd78cc56979a5e3cce5c1b6e3ec4203d",
       RemoteBytes(0, 400),
       {ProofReply(400, 900), RangeReply(400, 899, 900)},
       "下载完毕\r\n文件 MD5 校验通过：cd78cc56979a5e3cce5c1b6e3ec4203d",
       "a.zip"},
      {"stale prefix",
       "cd78cc56979a5e3cce5c1b6e3ec4203d",
       stalePrefix,
       {ProofReply(400, 900), RangeReply(0, 899, 900)},
       "本地已有同名文件，但它不是这个文件的开头部分，未作改动；已另存为：a (1).zip\r\n"
       "下载完毕\r\n文件 MD5 校验通过：cd78cc56979a5e3cce5c1b6e3ec4203d",
       "a (1).zip"},
      // No MD5 stated in a usable form: nothing to compare.
      {"no md5", "", {}, {RangeReply(0, 899, 900)}, "下载完毕", "a.zip"},
      {"not hex",
       "cd78cc56979a5e3cce5c1b6e3ec4203z",
       {},
       {RangeReply(0, 899, 900)},
       "下载完毕",
       "a.zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder + "/Taldrin");
    if (!c.before.empty()) {
      std::filesystem::create_directories(folder + "/Taldrin");
      WriteWholeFile(path, c.before);
    }
    window.unicodeTexts[Control::编辑框_名称] = "a.zip";
    resolved.fileMd5 = c.md5;
    request->replies = c.replies;
    window.messageBoxes.clear();

    DownloadCommand(window, resolved, downloader);

    ASSERT_EQ(window.messageBoxes.size(), 1u);
    EXPECT_EQ(window.messageBoxes[0].message, Cp936(c.message));
    EXPECT_EQ(window.messageBoxes[0].title, Cp936("信息："));
    EXPECT_EQ(window.GetUnicodeText(Control::编辑框_名称), c.savedAs);
    EXPECT_EQ(ReadWholeFileBytes(folder + "/Taldrin/" + c.savedAs), RemoteBytes(0, 900));
    if (std::string(c.savedAs) != "a.zip") {
      EXPECT_EQ(ReadWholeFileBytes(path), c.before);
    }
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
    const char* path;
    std::int64_t total;
    std::int32_t speed;
    std::int32_t percentage;
    const char* label;  // UTF-8
  } cases[] = {
      {"/d/a.zip", 900, 312, 40,
       "/d/a.zip\r\n文件尺寸：900Bit\r\n下载进度：40%\r\n下载速度：312 KB/S"},
      // The label shows what code page 936 can of the path.
      {"/下载/한국어.zip", 5368710120, 0, 99,
       "/下载/???.zip\r\n文件尺寸：5368710120Bit\r\n下载进度：99%\r\n下载速度：0 KB/S"},
  };
  for (const auto& c : cases) {
    RecordingWindow window;
    OnProgress(window, LocalPath{c.path}, c.total, c.speed, c.percentage);
    EXPECT_EQ(window.texts[Control::透明标签1], Cp936(c.label));
    EXPECT_EQ(window.positions[Control::进度条1], c.percentage);
  }
}

// 300,000 bytes: a short first range that learns the size, then the rest.
constexpr std::int64_t kTotal = 300000;

// The command over one fake connection, which takes its turns on the calling thread, so that
// the fake clock tells exactly when each text was shown.
class ParallelDownloadCommandTest : public DownloadCommandTest {
 protected:
  ParallelDownloadCommandTest() {
    WriteWholeFile(folder + "/remote", RemoteBytes(0, kTotal));
    resolved.fileMd5 = FileMd5(LocalPath{folder + "/remote"}, TargetLinks::kRefuse, {});
    request->answer = [](const SentRequest& sent) { return ReplyToRange(sent, kTotal); };
  }
  // The fake request still holds the store beside the file, which Windows will not remove
  // while it is open.
  ~ParallelDownloadCommandTest() override { request.reset(); }
  void Run() {
    ParallelDownloadCommand(
        window, resolved,
        {.connections = 2,
         .makeRequest = [this, made = false]() mutable -> std::shared_ptr<HttpRequest> {
           return std::exchange(made, true) ? nullptr : request;
         },
         .clock = clock,
         .whileWaiting =
             [this] {
               const Text& label = window.texts[Control::透明标签1];
               if (labels.empty() || labels.back() != label) {
                 labels.push_back(label);
               }
               return stopAfterLabels != 0 && labels.size() >= stopAfterLabels;
             }});
  }

  [[nodiscard]] Text Path() const { return Text(folder + "/Taldrin/a.zip"); }

  // Whether `label` is the progress text of the file at `percentage`, with some speed.
  [[nodiscard]] bool Shows(const Text& label, const char* percentage) const {
    const Text head = Concat(Path(), Cp936("\r\n文件尺寸：300000Bit\r\n下载进度："), percentage,
                             Cp936("\r\n下载速度："));
    return label.size() > head.size() && label.compare(0, head.size(), head) == 0 &&
           label.ends_with(" KB/S");
  }

  // Each label the window's routine saw, once per change.
  std::vector<Text> labels;
  std::size_t stopAfterLabels = 0;
};

// A failure after the first range is retried at once, a second one after a pause the label
// counts down; the file then completes, the bar stands at 100 and the outcome carries the MD5
// line.
TEST_F(ParallelDownloadCommandTest, ShowsTheRetryItWaitsForThenTheOutcomeWithItsMd5) {
  FakeReply unavailable;
  unavailable.status = 503;
  unavailable.statusText = "Service Unavailable";
  request->replies = {RangeReply(0, 65535, kTotal), unavailable, unavailable};

  Run();

  const Text retry = Concat(Path(), Cp936("\r\n下载出错：Service Unavailable\r\n1 秒后重试（第 "
                                          "2 次，共 5 次）"));
  EXPECT_NE(std::find(labels.begin(), labels.end(), retry), labels.end());
  EXPECT_TRUE(Shows(window.texts[Control::透明标签1], "100%")) << window.texts[Control::透明标签1];
  EXPECT_EQ(window.positions[Control::进度条1], 100);
  ASSERT_EQ(window.messageBoxes.size(), 1u);
  EXPECT_EQ(window.messageBoxes[0].message,
            Concat(Cp936("下载完毕\r\n文件 MD5 校验通过："), resolved.fileMd5));
  EXPECT_EQ(ReadWholeFileBytes(folder + "/Taldrin/a.zip"), RemoteBytes(0, kTotal));
}

// While a range is held up, the label follows the falling speed on the fake clock rather than
// waiting for the range, and a stop asks for nothing more: the file keeps the prefix it had.
TEST_F(ParallelDownloadCommandTest, RefreshesTheLabelWhileARangeIsOnItsWayAndStopsWithAPrefix) {
  request->replies = {RangeReply(0, 65535, kTotal)};
  FakeReply held = RangeReply(65536, kTotal - 1, kTotal);
  held.arrives = false;
  request->replies.push_back(held);
  stopAfterLabels = 4;

  Run();

  ASSERT_EQ(labels.size(), 4u);
  for (std::size_t i = 1; i < labels.size(); ++i) {
    EXPECT_TRUE(Shows(labels[i], "21%")) << i;
  }
  EXPECT_EQ(request->sent.size(), 2u);
  ASSERT_EQ(window.messageBoxes.size(), 1u);
  EXPECT_EQ(window.messageBoxes[0].message, Cp936("用户中止了下载"));
  EXPECT_EQ(ReadWholeFileBytes(folder + "/Taldrin/a.zip"), RemoteBytes(0, 65536));
}

}  // namespace
}  // namespace quorvane::test
