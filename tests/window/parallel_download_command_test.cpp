#include "window/parallel_download_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "download/md5_check.h"
#include "support/child_process.h"
#include "support/downloader_fixture.h"
#include "support/fake_clock.h"
#include "support/fake_request.h"
#include "support/recording_window.h"
#include "support/whole_file.h"
#include "text/code_page.h"

namespace quorvane::test {
namespace {

// 300,000 bytes: a short first range that learns the size, then the rest.
constexpr std::int64_t kTotal = 300000;

// The command over one fake connection, which takes its turns on the calling thread, so that
// the fake clock tells exactly when each text was shown.
class ParallelDownloadCommandTest : public ::testing::Test {
 protected:
  ParallelDownloadCommandTest() {
    window.unicodeTexts[Control::编辑框_路径] = folder + "/Taldrin/";
    window.unicodeTexts[Control::编辑框_名称] = "a.zip";
    resolved.downloadAddress = "http://127.0.0.1/a.zip";
    WriteWholeFile(folder + "/remote", RemoteBytes(0, kTotal));
    resolved.fileMd5 = FileMd5(LocalPath{folder + "/remote"}, TargetLinks::kRefuse, {});
    request->answer = [](const SentRequest& sent) { return ReplyToRange(sent, kTotal); };
  }
  ~ParallelDownloadCommandTest() override { std::filesystem::remove_all(folder); }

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

  std::string folder = MakeTempFolder("parallel-command-test");
  RecordingWindow window;
  ResolvedFile resolved;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FakeRequest> request = std::make_shared<FakeRequest>(*clock);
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
