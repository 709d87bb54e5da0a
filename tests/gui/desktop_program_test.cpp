#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/window_template.h"
#include "expected_layout.h"
#include "gui/resources.h"
#include "support/child_process.h"
#include "support/nginx_fixture.h"
#include "support/stand_in_resolver.h"
#include "support/test_http_server.h"
#include "support/whole_file.h"
#include "text/numbered_name.h"
#include "window/control.h"
#include "x_server.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::ReadWholeFile;
using test::RunCommand;
using test::StandInResolver;
using test::TestHttpServer;
using test::XServer;

const std::string kSampleLink = "https://pan.baidu.com/s/1qYsAmpL";
const std::string kSampleName = "样例文件.bin";
constexpr std::size_t kRange = 20480;

// Polls `condition` every 100 ms until it holds or `limit` has passed.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// A clipboard manager of the desktop (Debian's cinnamon-settings-daemon) that takes the
// clipboard's text over when its owner asks, in the library folder of the machine's
// architecture.
std::string ClipboardManager() {
  std::error_code ignored;
  for (const auto& folder : std::filesystem::directory_iterator("/usr/lib", ignored)) {
    const std::filesystem::path program =
        folder.path() / "cinnamon-settings-daemon" / "csd-clipboard";
    if (std::filesystem::exists(program, ignored)) {
      return program.string();
    }
  }
  return "csd-clipboard";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty()) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The visible top-level windows of the program under test.
// A window that goes while xdotool looks at it makes it print an X error among the ids; only
// the ids are kept.
std::vector<std::string> ProgramWindows() {
  std::vector<std::string> windows;
  for (std::string& line : Lines(
           RunCommand({"xdotool", "search", "--onlyvisible", "--class", "quorvane_under_test"}))) {
    if (!line.empty() &&
        std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      windows.push_back(std::move(line));
    }
  }
  return windows;
}

struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

Geometry WindowGeometry(const std::string& window) {
  Geometry geometry;
  const std::string shell = RunCommand({"xdotool", "getwindowgeometry", "--shell", window});
  std::smatch match;
  for (const auto& [name, field] : {std::pair{"X", &geometry.x},
                                    {"Y", &geometry.y},
                                    {"WIDTH", &geometry.width},
                                    {"HEIGHT", &geometry.height}}) {
    if (std::regex_search(shell, match, std::regex(std::string("\\b") + name + "=(-?\\d+)"))) {
      *field = std::stoi(match[1]);
    }
  }
  return geometry;
}

// The real program under a virtual X server, with nginx serving the sample file slowly. Each
// test starts the program against a resolving service of its own, on a free port.
class DesktopProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Started()) {
      GTEST_SKIP() << "no X server could be started: " << x_.Failure();
    }
    folder_ = test::MakeTempFolder("quorvane-program");
    home_ = folder_ + "/home";
    // A desktop user's download folder exists; the program makes the "Taldrin" folder in it.
    std::filesystem::create_directories(home_ + "/Downloads");
    setenv("HOME", home_.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");

    // Not a whole number of ranges, so the last range is a short one.
    std::filesystem::create_directories(folder_ + "/files");
    sample_ = folder_ + "/files/" + kSampleName;
    std::mt19937 random(7);
    std::string bytes(4 * kRange + 1234, '\0');
    for (char& byte : bytes) {
      byte = static_cast<char>(random());
    }
    std::ofstream(sample_, std::ios::binary) << bytes;

    // Slowly enough for a person to watch the download's progress: about a range in two
    // seconds.
    nginx_.emplace(folder_ + "/files",
                   std::vector<std::string>{"location /slow/ { alias " + folder_ +
                                            "/files/; limit_rate 10k; }"});
    ASSERT_TRUE(nginx_->ready()) << nginx_->ErrorLog();

    // The desktop's opener of web addresses, replaced by one that notes what it was given.
    std::filesystem::create_directories(folder_ + "/bin");
    std::ofstream(folder_ + "/bin/xdg-open")
        << "#!/bin/sh\necho \"$1\" >> '" << OpenedLog() << "'\n";
    std::filesystem::permissions(folder_ + "/bin/xdg-open", std::filesystem::perms::owner_all);
    setenv("PATH", (folder_ + "/bin:" + std::getenv("PATH")).c_str(), 1);
  }

  void TearDown() override {
    clipboardOwners_.clear();
    program_.Stop();
    resolver_.reset();
    nginx_.reset();
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }

  // The stand-in resolving service, its download addresses on the slow nginx unless
  // `downloadBase` names another server.
  void StartStandIn(const std::string& downloadBase = "") {
    StandInResolver::Options options;
    options.downloadBase = downloadBase.empty() ? nginx_->Url("slow/") : downloadBase;
    options.sampleFile = sample_;
    resolver_.emplace(options);
    ASSERT_TRUE(resolver_->started());
  }

  // Starts the program, asking the resolving service at `resolverBase`, and waits for its
  // window. `program` may be a copy of the program under test.
  void StartProgram(const std::string& resolverBase,
                    const std::string& program = PROGRAM_UNDER_TEST) {
    setenv("QUORVANE_TEST_RESOLVER_BASE", resolverBase.c_str(), 1);
    window_.clear();
    program_ = ChildProcess::Start({program}, ProgramLog());
    ASSERT_TRUE(WaitUntil(
        [this] {
          for (const std::string& window : ProgramWindows()) {
            if (RunCommand({"xdotool", "getwindowname", window}) ==
                "QuorvaneV1.2 — quorvane.example\n") {
              window_ = window;
            }
          }
          return !window_.empty();
        },
        30s))
        << ReadWholeFile(ProgramLog());
    origin_ = WindowGeometry(window_);
  }

  std::string ProgramLog() const { return folder_ + "/program.log"; }
  std::string SettingsFile() const { return home_ + "/.config/quorvane/quorvane.conf"; }
  void WriteSettings(const std::string& contents) const {
    std::filesystem::create_directories(std::filesystem::path(SettingsFile()).parent_path());
    std::ofstream(SettingsFile(), std::ios::binary) << contents;
  }

  // Turns the mouse wheel over the choice of connections, a step down the list each time.
  void ChooseMoreConnections(int steps) {
    const Geometry place = OnScreen(Control::组合框_连接数);
    for (int step = 0; step < steps; ++step) {
      RunCommand({"xdotool", "mousemove", std::to_string(place.x + place.width / 2),
                  std::to_string(place.y + place.height / 2), "click", "5"});
      std::this_thread::sleep_for(200ms);
    }
  }
  std::string OpenedLog() const { return folder_ + "/opened.log"; }
  std::string Downloaded() const { return home_ + "/Downloads/Taldrin/" + kSampleName; }

  // Share links the stand-in service was asked for, in order.
  std::vector<std::string> Resolved() const {
    std::vector<std::string> links;
    for (const std::string& target : resolver_->RequestTargets()) {
      static const std::string kRequest = "/baidu/?url=";
      if (target.rfind(kRequest, 0) == 0) {
        links.push_back(target.substr(kRequest.size()));
      }
    }
    return links;
  }

  // Where a control is on the screen, by the window's layout: controls on a page are placed
  // within the tab control.
  Geometry OnScreen(Control control) const {
    const ControlTemplate& item = TemplateOf(control);
    Geometry place{origin_.x + item.left, origin_.y + item.top, item.width, item.height};
    if (item.page != kWindowPage) {
      const ControlTemplate& tabControl = TemplateOf(Control::选择夹1);
      place.x += tabControl.left;
      place.y += tabControl.top;
    }
    return place;
  }

  const ControlTemplate& TemplateOf(Control control) const {
    return *std::find_if(
        layout_.controls.begin(), layout_.controls.end(),
        [control](const ControlTemplate& item) { return item.control == control; });
  }

  static void ClickAt(int x, int y) {
    RunCommand({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  }

  // A left click in the middle of a control.
  void Click(Control control) {
    const Geometry place = OnScreen(control);
    ClickAt(place.x + place.width / 2, place.y + place.height / 2);
  }

  void ClickResolve() { Click(Control::按钮1); }
  void ClickDownload() { Click(Control::下载); }

  // A click on the tab of a page. The toolkit sizes the tabs to their titles, so where they
  // are is not in the layout: these are their middles at the usual text size.
  void ShowPage(int page) {
    const Geometry tabControl = OnScreen(Control::选择夹1);
    constexpr int kTabMiddles[] = {43, 118, 193};
    ClickAt(tabControl.x + kTabMiddles[page], tabControl.y + 13);
    std::this_thread::sleep_for(500ms);
  }
  void ShowDownloadPage() { ShowPage(1); }

  // Clicks the resolve button, waits for the stand-in service to be asked for `link`, then for
  // the result box to show the reply: until then the window takes no clicks, so a test's next
  // click would be lost on a loaded machine.
  void Resolve(const std::string& link) {
    const size_t before = Resolved().size();
    const std::string shown = Capture(OnScreen(Control::编辑框_解析));
    ClickResolve();
    ASSERT_TRUE(WaitUntil(
        [&] {
          const auto links = Resolved();
          return links.size() > before && links.back() == link;
        },
        10s))
        << ReadWholeFile(ProgramLog());
    ASSERT_TRUE(WaitUntil([&] { return Capture(OnScreen(Control::编辑框_解析)) != shown; }, 10s))
        << ReadWholeFile(ProgramLog());
  }

  // The download under way has appended at least `bytes` to the local file.
  void WaitForDownloaded(std::size_t bytes) {
    ASSERT_TRUE(WaitUntil(
        [&] {
          std::error_code missing;
          const std::uintmax_t size = std::filesystem::file_size(Downloaded(), missing);
          return !missing && size >= bytes;
        },
        30s));
  }

  // Resolves the sample link with the stand-in service and downloads it until a range has
  // arrived; gives the local file's length then, with the download still under way.
  std::size_t DownloadTheSampleForAWhile() {
    StartStandIn();
    StartProgram(resolver_->base());
    Resolve(kSampleLink);
    ShowDownloadPage();
    ClickDownload();
    WaitForDownloaded(kRange);
    return std::filesystem::file_size(Downloaded());
  }

  // The local file holds whole ranges of the sample file, from its start, short of its end.
  void ExpectWholeRangesOfTheSample(std::size_t atLeast) {
    const std::string kept = ReadWholeFile(Downloaded());
    const std::string sample = ReadWholeFile(sample_);
    EXPECT_GE(kept.size(), atLeast);
    EXPECT_EQ(kept.size() % kRange, 0u) << kept.size();
    EXPECT_LT(kept.size(), sample.size());
    EXPECT_TRUE(kept == sample.substr(0, kept.size()));
    // Every range that was asked for arrived whole and was kept.
    const std::vector<std::string> ranges = nginx_->AccessLogLines(kept.size() / kRange);
    EXPECT_EQ(ranges.size(), kept.size() / kRange);
    for (const std::string& line : ranges) {
      EXPECT_NE(line.find(" 206 \"bytes="), std::string::npos) << line;
      EXPECT_TRUE(line.ends_with("\" " + std::to_string(kRange))) << line;
    }
  }

  // Closes the window as a window manager's close button does, and follows the program to its
  // end: the window goes at once, no other window shows after it, and the program ends
  // normally.
  void CloseAndExpectANormalEnd() {
    ASSERT_TRUE(test::RequestClose(window_));
    EXPECT_TRUE(WaitUntil([] { return ProgramWindows().empty(); }, 5s));
    std::vector<std::string> shown;
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (status == -1 && std::chrono::steady_clock::now() < deadline) {
      for (const std::string& window : ProgramWindows()) {
        shown.push_back(RunCommand({"xdotool", "getwindowname", window}));
      }
      status = program_.Wait(100ms);
    }
    EXPECT_EQ(shown, std::vector<std::string>{});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << status << ReadWholeFile(ProgramLog());
  }

  // Puts a text on the desktop's clipboard, as a browser would. The previous owner ends by
  // itself once it has lost the clipboard.
  void CopyToClipboard(const std::string& text) {
    const std::string offered = folder_ + "/offered" + std::to_string(clipboardOwners_.size());
    std::ofstream(offered, std::ios::binary) << text;
    clipboardOwners_.push_back(ChildProcess::Start(
        {"xclip", "-selection", "clipboard", "-quiet", offered}, folder_ + "/xclip.log"));
  }

  static std::string ClipboardText() {
    return RunCommand({"xclip", "-selection", "clipboard", "-o"});
  }

  // The program's message box once it shows, or the empty text after `limit`. A message box
  // has no owner window.
  std::string WaitForMessageBox(std::chrono::milliseconds limit) {
    std::string box;
    WaitUntil(
        [&] {
          for (const std::string& window : ProgramWindows()) {
            // Every caption of the program's message boxes ends with a full-width colon.
            const std::string name = RunCommand({"xdotool", "getwindowname", window});
            if (name.find("：") != std::string::npos) {
              box = window;
            }
          }
          return !box.empty();
        },
        limit);
    if (!box.empty()) {
      EXPECT_NE(RunCommand({"xprop", "-id", box, "WM_TRANSIENT_FOR"}).find("not found"),
                std::string::npos);
    }
    return box;
  }

  // Closes a message box with Enter.
  void CloseBox(const std::string& box) {
    RunCommand({"xdotool", "windowfocus", "--sync", box});
    RunCommand({"xdotool", "key", "Return"});
    WaitUntil(
        [&] {
          const auto windows = ProgramWindows();
          return std::find(windows.begin(), windows.end(), box) == windows.end();
        },
        5s);
  }

  // Copies the message box's text, as a person would with Ctrl+C, then closes it with Enter.
  std::string ReadAndClose(const std::string& box) {
    if (box.empty()) {
      return "(no message box)";
    }
    // The box takes keys once it has the focus, which it may not have at once.
    const std::string before = ClipboardText();
    std::string message = before;
    for (int attempt = 0; attempt < 10 && message == before; ++attempt) {
      RunCommand({"xdotool", "windowfocus", "--sync", box});
      RunCommand({"xdotool", "key", "--clearmodifiers", "ctrl+c"});
      WaitUntil(
          [&] {
            message = ClipboardText();
            return message != before;
          },
          1s);
    }
    CloseBox(box);
    return message;
  }

  // Closes the message box with which a copy button confirms, leaving the clipboard as it is.
  void CloseCopyConfirmation() {
    const std::string box = WaitForMessageBox(30s);
    ASSERT_NE(box, "");
    CloseBox(box);
  }

  // The pixels of `area` as the screen shows them.
  std::string Capture(const Geometry& area) {
    const std::string picture = folder_ + "/capture.rgb";
    RunCommand({"import", "-window", "root", "-crop",
                std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                    std::to_string(area.x) + "+" + std::to_string(area.y),
                "rgb:" + picture});
    return ReadWholeFile(picture);
  }

  // The pixels of the progress text and bar as the screen shows them.
  std::string CaptureProgressDisplay() {
    const Geometry text = OnScreen(Control::透明标签1);
    const Geometry bar = OnScreen(Control::进度条1);
    const int left = std::min(text.x, bar.x);
    const int top = std::min(text.y, bar.y);
    const int right = std::max(text.x + text.width, bar.x + bar.width);
    const int bottom = std::max(text.y + text.height, bar.y + bar.height);
    return Capture({left, top, right - left, bottom - top});
  }

  // Waits up to 10 s for the progress display to differ from `shown`, which then holds what
  // it shows.
  bool ProgressDisplayChanges(std::string& shown) {
    return WaitUntil(
        [&] {
          std::string now = CaptureProgressDisplay();
          if (now == shown) {
            return false;
          }
          shown = std::move(now);
          return true;
        },
        10s);
  }

  XServer x_;
  std::string folder_;
  std::string home_;
  std::string sample_;
  std::optional<test::NginxFixture> nginx_;
  std::optional<StandInResolver> resolver_;
  ChildProcess program_;
  std::vector<ChildProcess> clipboardOwners_;
  std::string window_;
  Geometry origin_;
  const WindowTemplate layout_ = ExpectedLayout("");
};

TEST_F(DesktopProgramTest, ResolvesALinkFromTheClipboardAndDownloadsIt) {
  StartStandIn();
  StartProgram(resolver_->base());
  EXPECT_EQ(origin_.width, layout_.outerWidth);
  EXPECT_EQ(origin_.height, layout_.outerHeight);
  EXPECT_EQ(origin_.x, (1024 - layout_.outerWidth) / 2);
  EXPECT_EQ(origin_.y, (768 - layout_.outerHeight) / 2);
  EXPECT_EQ(ReadWholeFile(home_ + "/.local/share/quorvane/quorvane.skin"), SkinFile());
  // The web engine is loaded only when the about page first shows.
  const std::string maps = "/proc/" + std::to_string(program_.pid()) + "/maps";
  EXPECT_NE(ReadWholeFile(maps).find("libgtk-3"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(maps).find("webkit"), std::string::npos);

  // The first page is current and its address box holds the sample link.
  Resolve(kSampleLink);

  // A link copied anywhere reaches the address box within about a second.
  CopyToClipboard("https://pan.baidu.com/s/test-other-order");
  std::this_thread::sleep_for(1500ms);
  Resolve("https://pan.baidu.com/s/test-other-order");

  CopyToClipboard(kSampleLink);
  std::this_thread::sleep_for(1500ms);
  Resolve(kSampleLink);

  // Copy-all puts the result box on the clipboard: the latest block names the sample file.
  Click(Control::一键复制);
  const std::string confirmation = WaitForMessageBox(30s);
  const std::string results = ClipboardText();
  EXPECT_EQ(ReadAndClose(confirmation), "复制成功！感谢您的支持");
  const std::size_t size = std::filesystem::file_size(sample_);
  const std::size_t lastBlock = results.rfind("\r\n\r\n文件名称：");
  ASSERT_NE(lastBlock, std::string::npos) << results;
  EXPECT_EQ(results.find("\r\n\r\n文件名称：" + kSampleName + "\r\n", lastBlock), lastBlock);
  const std::string block = results.substr(lastBlock);
  EXPECT_NE(block.find("\r\n文件尺寸：" + std::to_string(size) + "\r\n"), std::string::npos);
  std::smatch md5;
  EXPECT_TRUE(std::regex_search(block, md5, std::regex("\r\n文件 MD5：([0-9a-f]{32})\r\n")));
  EXPECT_NE(block.find("\r\n文件地址：" + nginx_->Url("slow/")), std::string::npos);

  // On the download page, the download button fetches the file into the initial folder. The
  // window shows the progress as it goes, and a click made meanwhile does not reach it.
  ShowDownloadPage();
  std::string display = CaptureProgressDisplay();
  ClickDownload();
  EXPECT_TRUE(ProgressDisplayChanges(display));
  // A second click on the button and an Enter on it: neither may act now or later.
  ClickDownload();
  RunCommand({"xdotool", "key", "Return"});
  EXPECT_TRUE(ProgressDisplayChanges(display));
  // Both were painted while the download ran: its closing message had not shown yet.
  EXPECT_EQ(WaitForMessageBox(0ms), "");
  // The file is checked against the MD5 that the service stated.
  EXPECT_EQ(ReadAndClose(WaitForMessageBox(60s)), "下载完毕\r\n文件 MD5 校验通过：" + md5.str(1));
  const std::size_t requests = nginx_->AccessLogLines().size();
  EXPECT_EQ(WaitForMessageBox(2500ms), "");
  EXPECT_EQ(nginx_->AccessLogLines().size(), requests);

  EXPECT_EQ(std::filesystem::file_size(Downloaded()), size);
  EXPECT_TRUE(ReadWholeFile(Downloaded()) == ReadWholeFile(sample_));

  // The banner and the feedback link (back on the first page) open the same page with the
  // desktop's browser.
  ShowPage(0);
  Click(Control::图片框1);
  Click(Control::超级链接框1);
  EXPECT_TRUE(WaitUntil([&] { return Lines(ReadWholeFile(OpenedLog())).size() == 2; }, 10s));
  EXPECT_EQ(Lines(ReadWholeFile(OpenedLog())),
            (std::vector<std::string>{"https://quorvane.example/feedback",
                                      "https://quorvane.example/feedback"}));

#ifndef __SANITIZE_ADDRESS__
  // (The leak check at exit cannot stop the web engine's threads: it crashes instead.)
  ShowPage(2);
  EXPECT_TRUE(WaitUntil(
      [&] { return ReadWholeFile(maps).find("libwebkit2gtk") != std::string::npos; }, 10s));
#endif

  // Closing the window ends the program normally, its global state released on the way out.
  CloseAndExpectANormalEnd();
}

// A program whose web engine module is missing (a package half removed) shows the about
// page's address as text instead, with no message, and goes on.
TEST_F(DesktopProgramTest, WithoutItsWebEngineModuleTheAboutPageIsStillShown) {
  const std::string alone = folder_ + "/alone/quorvane_under_test";
  std::filesystem::create_directories(folder_ + "/alone");
  std::filesystem::copy_file(PROGRAM_UNDER_TEST, alone);
  StartProgram("http://127.0.0.1:1/baidu/?url=", alone);
  ShowPage(2);
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(ReadWholeFile("/proc/" + std::to_string(program_.pid()) + "/maps").find("webkit"),
            std::string::npos);
  CloseAndExpectANormalEnd();
}

// Closing the window while a download runs ends the download once the range on its way has
// arrived, keeping every byte, and then the program, without a message box.
TEST_F(DesktopProgramTest, ClosingTheWindowStopsADownloadAfterTheRangeOnItsWay) {
  const std::size_t beforeClose = DownloadTheSampleForAWhile();
  CloseAndExpectANormalEnd();
  ExpectWholeRangesOfTheSample(beforeClose);
}

// Escape stops a download the same way and says so; the window stays, and a later click on
// the download button continues the file to its end.
TEST_F(DesktopProgramTest, EscapeStopsADownloadThatALaterClickContinues) {
  const std::size_t beforeEscape = DownloadTheSampleForAWhile();
  RunCommand({"xdotool", "windowfocus", "--sync", window_});
  RunCommand({"xdotool", "key", "Escape"});
  EXPECT_EQ(ReadAndClose(WaitForMessageBox(30s)), "用户中止了下载");
  ExpectWholeRangesOfTheSample(beforeEscape);

  ClickDownload();
  EXPECT_TRUE(ReadAndClose(WaitForMessageBox(60s)).starts_with("下载完毕\r\n文件 MD5 校验通过："));
  EXPECT_TRUE(ReadWholeFile(Downloaded()) == ReadWholeFile(sample_));
  CloseAndExpectANormalEnd();
}

// Every connection is cut after a range and a half: the download carries on by itself, keeping
// what each cut reply brought, and its only message box is the last one.
TEST_F(DesktopProgramTest, ADownloadAcrossCutConnectionsCompletesWithoutAClick) {
  TestHttpServer server;
  ASSERT_TRUE(server.started());
  server.Script({{.repeat = true, .file = sample_, .cutAfterBodyBytes = kRange * 3 / 2}});
  StartStandIn(server.Url("/"));
  StartProgram(resolver_->base());
  Resolve(kSampleLink);
  ShowDownloadPage();
  ClickDownload();
  const std::string box = ReadAndClose(WaitForMessageBox(60s));
  EXPECT_TRUE(box.starts_with("下载完毕\r\n文件 MD5 校验通过：")) << box;
  EXPECT_TRUE(ReadWholeFile(Downloaded()) == ReadWholeFile(sample_));
  // More requests than ranges: connections were cut on the way.
  EXPECT_GT(server.Requests().size(), ReadWholeFile(sample_).size() / kRange + 1);
  CloseAndExpectANormalEnd();
}

// At 4 connections the file comes byte for byte, over several connections in even shares after
// a short first one; Escape keeps a prefix of the remote file, which a later click completes.
TEST_F(DesktopProgramTest, FourConnectionsDownloadByteForByteAndEscapeKeepsAPrefix) {
  constexpr std::size_t kMiB = 1024 * 1024;
  std::string bytes(6 * kMiB + 4321, '\0');
  std::mt19937 random(11);
  for (char& byte : bytes) {
    byte = static_cast<char>(random());
  }
  std::ofstream(sample_, std::ios::binary | std::ios::trunc) << bytes;
  test::NginxFixture paced(folder_ + "/files",
                           {"location /paced/ { alias " + folder_ + "/files/; limit_rate 512k; }"});
  ASSERT_TRUE(paced.ready()) << paced.ErrorLog();
  StartStandIn(paced.Url("paced/"));
  StartProgram(resolver_->base());
  Resolve(kSampleLink);
  ShowDownloadPage();
  ChooseMoreConnections(3);
  ClickDownload();
  WaitForDownloaded(64 * 1024);
  RunCommand({"xdotool", "windowfocus", "--sync", window_});
  RunCommand({"xdotool", "key", "Escape"});
  EXPECT_EQ(ReadAndClose(WaitForMessageBox(30s)), "用户中止了下载");
  const std::string kept = ReadWholeFile(Downloaded());
  EXPECT_GE(kept.size(), 64 * 1024u);
  EXPECT_LT(kept.size(), bytes.size());
  EXPECT_TRUE(kept == bytes.substr(0, kept.size()));

  ClickDownload();
  const std::string box = ReadAndClose(WaitForMessageBox(60s));
  EXPECT_TRUE(box.starts_with("下载完毕\r\n文件 MD5 校验通过：")) << box;
  EXPECT_TRUE(ReadWholeFile(Downloaded()) == bytes);
  const std::vector<std::string> lines = paced.AccessLogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find(" \"bytes=0-65535\" "), std::string::npos) << lines.front();
  std::set<std::string> connections;
  for (const std::string& line : lines) {
    connections.insert(line.substr(0, line.find(' ')));
  }
  EXPECT_GE(connections.size(), 4u);
  CloseAndExpectANormalEnd();
}

// The share's address stops working on the way, as the service's addresses do: one click still
// brings the file byte for byte, with one message at the end, and the result box and the copy
// command then give the address that worked last. The stand-in numbers the addresses it hands
// out; one connection fetches 20 KB at a time, so a new address every MiB means two renewals,
// and four connections meet the first address expired after their short first range.
TEST_F(DesktopProgramTest, OneClickCompletesAShareWhoseAddressExpiresOnTheWay) {
  constexpr std::size_t kMiB = 1024 * 1024;
  const struct {
    int connections;
    std::size_t size;
    std::int64_t expireAfterBytes;
    int lastAddress;
  } cases[] = {
      {1, 2 * kMiB + kMiB / 2 + 1234, kMiB, 3},
      {4, 64 * 1024 + 50000, 64 * 1024, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.connections) + " connection(s)");
    std::string bytes(c.size, '\0');
    std::mt19937 random(13);
    for (char& byte : bytes) {
      byte = static_cast<char>(random());
    }
    std::ofstream(sample_, std::ios::binary | std::ios::trunc) << bytes;
    std::filesystem::remove(Downloaded());
    StandInResolver::Options options;
    options.sampleFile = sample_;
    options.expireAfterBytes = c.expireAfterBytes;
    resolver_.emplace(options);
    ASSERT_TRUE(resolver_->started());
    WriteSettings("[download]\nconnections=" + std::to_string(c.connections) +
                  "\n[resolve]\nbase=" + resolver_->base() + "\n");
    StartProgram(resolver_->base());
    const std::string link = "https://pan.baidu.com/s/test-expiring";
    CopyToClipboard(link);
    std::this_thread::sleep_for(1500ms);
    Resolve(link);
    ShowDownloadPage();
    ClickDownload();
    const std::string box = ReadAndClose(WaitForMessageBox(60s));
    EXPECT_TRUE(box.starts_with("下载完毕\r\n文件 MD5 校验通过：")) << box;
    EXPECT_EQ(WaitForMessageBox(2500ms), "");
    EXPECT_TRUE(ReadWholeFile(Downloaded()) == bytes);

    const std::string address = "http://127.0.0.1:" + std::to_string(resolver_->port()) +
                                "/files/" + std::to_string(c.lastAddress) + "/";
    ShowPage(0);
    Click(Control::一键复制);
    CloseCopyConfirmation();
    const std::string results = ClipboardText();
    const std::size_t last = results.rfind("\r\n文件地址：");
    ASSERT_NE(last, std::string::npos) << results;
    EXPECT_EQ(results.find("\r\n文件地址：" + address, last), last) << results.substr(last);
    Click(Control::一键地址);
    CloseCopyConfirmation();
    EXPECT_TRUE(ClipboardText().starts_with(address)) << ClipboardText();
    CloseAndExpectANormalEnd();
  }
}

// The count, the folder and the resolving service's base come from the settings file, and what
// the user chose is in it after the window has closed, for the next start. The folder, named in
// characters code page 936 has not got and without its separator, takes a file whose resolved
// name has such characters too, under that very name.
TEST_F(DesktopProgramTest, TheChoiceTheFolderAndTheResolverBaseSurviveARestart) {
  StartStandIn();
  const std::string saved = folder_ + "/Łukasz Ørsted";
  WriteSettings("# mine\n[download]\nconnections=3\nfolder=" + saved +
                "\n[resolve]\nbase=" + resolver_->base() + "\n");
  // Only the file names the service that answers.
  StartProgram("http://127.0.0.1:1/baidu/?url=");
  CloseAndExpectANormalEnd();
  const std::string written = ReadWholeFile(SettingsFile());
  EXPECT_NE(written.find("connections=3\n"), std::string::npos) << written;
  EXPECT_NE(written.find("folder=" + saved + "\n"), std::string::npos) << written;
  EXPECT_NE(written.find("base=" + resolver_->base() + "\n"), std::string::npos) << written;
  EXPECT_NE(written.find("# mine"), std::string::npos) << written;

  StartProgram("http://127.0.0.1:1/baidu/?url=");
  const std::string hangul = "https://pan.baidu.com/s/test-name-hangul";
  CopyToClipboard(hangul);
  std::this_thread::sleep_for(1500ms);
  Resolve(hangul);
  ShowDownloadPage();
  ChooseMoreConnections(1);
  ClickDownload();
  const std::string box = ReadAndClose(WaitForMessageBox(60s));
  EXPECT_TRUE(box.starts_with("下载完毕\r\n文件 MD5 校验通过：")) << box;
  EXPECT_TRUE(ReadWholeFile(saved + "/한국어.mp4") == ReadWholeFile(sample_));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(saved),
                          std::filesystem::directory_iterator()),
            1);
  // Several connections: a short first range.
  const std::vector<std::string> lines = nginx_->AccessLogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find(" \"bytes=0-65535\" "), std::string::npos) << lines.front();
  CloseAndExpectANormalEnd();
  EXPECT_NE(ReadWholeFile(SettingsFile()).find("connections=4\n"), std::string::npos)
      << ReadWholeFile(SettingsFile());
}

// A settings file that makes no sense starts the window with the defaults: one connection, the
// usual folder, the build's resolving service.
TEST_F(DesktopProgramTest, ACorruptSettingsFileStartsWithTheDefaults) {
  StartStandIn();
  const std::string defaultFolder = home_ + "/Downloads/Taldrin/";
  for (const std::string& contents :
       {std::string("\x01\xfe garbage\n[download\nconnections\n"),
        std::string("[download]\nconnections=99\nfolder=\n[resolve]\nbase=ftp://x/\n")}) {
    SCOPED_TRACE(contents);
    WriteSettings(contents);
    StartProgram(resolver_->base());
    Resolve(kSampleLink);
    CloseAndExpectANormalEnd();
    const std::string written = ReadWholeFile(SettingsFile());
    EXPECT_NE(written.find("connections=1\n"), std::string::npos) << written;
    EXPECT_NE(written.find("folder=" + defaultFolder + "\n"), std::string::npos) << written;
  }
}

// The retry of a cut range is refused with a minute to wait: the window counts the wait down,
// Escape ends it at once with every byte kept, and a later click continues from there.
TEST_F(DesktopProgramTest, EscapeDuringARetryPauseKeepsEveryByteAndALaterClickContinues) {
  TestHttpServer server;
  ASSERT_TRUE(server.started());
  constexpr std::size_t kCut = kRange * 3 / 2;
  server.Script({{.connection = 1, .repeat = true, .file = sample_, .cutAfterBodyBytes = kCut},
                 {.repeat = true,
                  .status = 503,
                  .reason = "Service Unavailable",
                  .headers = {{"Retry-After", "60"}}}});
  StartStandIn(server.Url("/"));
  StartProgram(resolver_->base());
  Resolve(kSampleLink);
  ShowDownloadPage();
  ClickDownload();
  // The first range, the cut one, its refused retry.
  ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() >= 3; }, 30s));
  std::this_thread::sleep_for(1500ms);
  std::string display = CaptureProgressDisplay();
  EXPECT_TRUE(ProgressDisplayChanges(display));

  RunCommand({"xdotool", "windowfocus", "--sync", window_});
  RunCommand({"xdotool", "key", "Escape"});
  EXPECT_EQ(ReadAndClose(WaitForMessageBox(20s)), "用户中止了下载");
  const std::string sample = ReadWholeFile(sample_);
  EXPECT_TRUE(ReadWholeFile(Downloaded()) == sample.substr(0, kCut));

  server.Script({{.repeat = true, .file = sample_}});
  const std::size_t before = server.Requests().size();
  ClickDownload();
  const std::string box = ReadAndClose(WaitForMessageBox(60s));
  EXPECT_TRUE(box.starts_with("下载完毕\r\n文件 MD5 校验通过：")) << box;
  EXPECT_TRUE(ReadWholeFile(Downloaded()) == sample);
  const std::vector<std::string> requests = server.Requests();
  // The file's bytes are first proven the remote file's start, then continued from its end.
  ASSERT_GT(requests.size(), before + 1);
  EXPECT_NE(requests[before].find("\r\nRange: bytes=0-" + std::to_string(kCut - 1) + "\r\n"),
            std::string::npos)
      << requests[before];
  EXPECT_NE(requests[before + 1].find("\r\nRange: bytes=" + std::to_string(kCut) + "-"),
            std::string::npos)
      << requests[before + 1];
  CloseAndExpectANormalEnd();
}

// A file of other content already under the resolved name, as long as the remote one, is not
// the share's start: it stays as it was, and the share goes whole to the next free name.
TEST_F(DesktopProgramTest, AFileThatIsNotTheSharesStartIsKeptAndTheShareTakesTheNextName) {
  StartStandIn();
  StartProgram(resolver_->base());
  Resolve(kSampleLink);
  const std::string stale(std::filesystem::file_size(sample_), 'x');
  std::filesystem::create_directories(std::filesystem::path(Downloaded()).parent_path());
  std::ofstream(Downloaded(), std::ios::binary) << stale;
  ShowDownloadPage();
  ClickDownload();
  const std::string box = ReadAndClose(WaitForMessageBox(60s));
  const std::string numbered = NumberedName(Downloaded(), 1);
  EXPECT_TRUE(box.starts_with("本地已有同名文件，但它不是这个文件的开头部分，未作改动；已另存为：" +
                              FileNameOf(numbered) + "\r\n下载完毕\r\n文件 MD5 校验通过："))
      << box;
  EXPECT_TRUE(ReadWholeFile(Downloaded()) == stale);
  EXPECT_TRUE(ReadWholeFile(numbered) == ReadWholeFile(sample_));
  CloseAndExpectANormalEnd();
}

// A resolving service that does not answer holds nothing up once the window is closed.
TEST_F(DesktopProgramTest, ClosingTheWindowEndsAStalledResolveAtOnce) {
  TestHttpServer service;
  ASSERT_TRUE(service.started());
  service.Script({{.body = "{}", .delayMs = 100000}});
  StartProgram(service.Url("/baidu/?url="));
  ClickResolve();
  ASSERT_TRUE(WaitUntil([&] { return service.Requests().size() == 1; }, 10s));
  // Within half a minute, long before the service would answer.
  CloseAndExpectANormalEnd();
}

// The cookies the resolving service sets are sent back at the next resolve: one cookie store
// serves the program's page fetches from start to exit.
TEST_F(DesktopProgramTest, CookiesOfTheServiceAreSentAtTheNextResolve) {
  TestHttpServer service;
  ASSERT_TRUE(service.started());
  const std::string reply =
      R"({"name": "a.bin", "size": "1", "download": "http://127.0.0.1:1/a.bin", "md5": "0", "x": ""})";
  service.Script({{.headers = {{"Set-Cookie", "session=abc123; Path=/"}}, .body = reply},
                  {.repeat = true, .body = reply}});
  StartProgram(service.Url("/baidu/?url="));
  ClickResolve();
  ASSERT_TRUE(WaitUntil([&] { return service.Requests().size() == 1; }, 10s));
  // A click while the first resolve still runs is dropped: click until a second one is asked.
  ASSERT_TRUE(WaitUntil(
      [&] {
        ClickResolve();
        std::this_thread::sleep_for(500ms);
        return service.Requests().size() >= 2;
      },
      20s));
  const std::vector<std::string> requests = service.Requests();
  EXPECT_EQ(requests[0].find("Cookie:"), std::string::npos) << requests[0];
  EXPECT_NE(requests[1].find("\r\nCookie: session=abc123\r\n"), std::string::npos) << requests[1];
  CloseAndExpectANormalEnd();
}

// The download address copied with 复制下载地址 stays on the clipboard after the program has
// ended, where the desktop runs a clipboard manager.
TEST_F(DesktopProgramTest, CopiedAddressOutlivesTheProgramWithAClipboardManager) {
  ChildProcess manager =
      ChildProcess::Start({ClipboardManager()}, folder_ + "/clipboard-manager.log");
  ASSERT_TRUE(WaitUntil([] { return test::SelectionOwned("CLIPBOARD_MANAGER"); }, 10s))
      << "the clipboard manager did not start (is cinnamon-settings-daemon installed?) "
      << ReadWholeFile(folder_ + "/clipboard-manager.log");
  StartStandIn();
  StartProgram(resolver_->base());
  Resolve(kSampleLink);
  Click(Control::一键地址);
  const std::string box = WaitForMessageBox(30s);
  ASSERT_NE(box, "");
  const std::string address = ClipboardText();
  EXPECT_EQ(address.rfind(nginx_->Url("slow/"), 0), 0u) << address;
  CloseBox(box);
  CloseAndExpectANormalEnd();
  // The manager takes the selection over once it has the text, which may be a moment after
  // the program has gone.
  EXPECT_TRUE(WaitUntil([&] { return ClipboardText() == address; }, 5s)) << ClipboardText();
  manager.Stop();
}
}  // namespace
}  // namespace quorvane
