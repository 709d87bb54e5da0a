#include "wingui/desktop_program.h"

#include <windows.h>
// The system's macro would rename the window operations' member.
#undef MessageBox

#include <commctrl.h>
#include <objbase.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/app_state.h"
#include "app/start_up.h"
#include "app/user_folders.h"
#include "app/window_template.h"
#include "clipboard/clipboard_watcher.h"
#include "clipboard/copy_commands.h"
#include "download/download_command.h"
#include "download/steady_clock.h"
#include "download/stoppable_request.h"
#include "resolve/resolve_command.h"
#include "ui/site.h"
#include "wingui/keep_painted.h"
#include "wingui/main_window.h"
#include "wingui/resources.h"
#include "wingui/win_clipboard.h"
#include "wingui/win_skin_engine.h"
#include "wingui/win_window_operations.h"
#include "winnet/win_http_client.h"
#include "winnet/win_http_request.h"

namespace quorvane {
namespace {

// How long a range on its way may still take to arrive once the user has stopped a download:
// a range of 20 KB at a slow 5 KB/s.
constexpr std::int64_t kStopGraceMs = 5000;

class DesktopProgram : public StartUpPlatform {
 public:
  explicit DesktopProgram(const Text& resolverBase) : resolverBase_(resolverBase) {}
  ~DesktopProgram() override {
    if (comStarted_) {
      ::CoUninitialize();
    }
  }
  DesktopProgram(const DesktopProgram&) = delete;
  DesktopProgram& operator=(const DesktopProgram&) = delete;

  WinSkinEngine& skin() { return skin_; }

  void Start() override {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS | ICC_LINK_CLASS;
    ::InitCommonControlsEx(&controls);
    // The picture decoder is a COM component.
    comStarted_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  }

  void RegisterExitRoutine(void (*routine)()) override { std::atexit(routine); }

  void LoadMainWindow() override {
    window_ = std::make_unique<MainWindow>(MainWindowTemplate(DownloadFolder()), Handlers());
    operations_ = std::make_unique<WinWindowOperations>(*window_, [this] { WhileWorking(); });
    clipboard_.SetOwner(window_->Handle());
    watcher_ = std::make_unique<ClipboardWatcher>(clipboard_, *operations_);
    skin_.SetMainWindow(window_->Handle());
    Created();
    ::ShowWindow(window_->Handle(), SW_SHOW);
    ::UpdateWindow(window_->Handle());
  }

  void RunMessageLoop() override {
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
      // The Tab key moves between the controls, as in a dialog.
      if (!::IsDialogMessageW(window_->Handle(), &message)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
    }
  }

  // The downloader's request object: a transfer that the user stops keeps the range on its
  // way and ends as aborted.
  std::shared_ptr<HttpRequest> MakeRequest() {
    return std::make_shared<StoppableRequest>(
        std::make_shared<WinHttpRequest>([this] { WhileWorking(); }), [this] { return stopAsked_; },
        [] { Globals().downloader->Abort(); }, kStopGraceMs, clock_);
  }

  std::shared_ptr<Clock> clock() const { return clock_; }

 private:
  enum class Work { None, Resolve, Download };

  MainWindowHandlers Handlers() {
    return MainWindowHandlers{
        .bannerClicked = [this] { operations_->OpenAddress(kFeedbackPage); },
        .resolveClicked =
            [this] {
              RunWork(Work::Resolve, [this] {
                ResolveCommand(pageClient_, *operations_, Globals().resolvedFile, resolverBase_);
              });
            },
        .downloadClicked =
            [this] {
              RunWork(Work::Download, [this] {
                DownloadCommand(*operations_, Globals().resolvedFile, *Globals().downloader,
                                [this] { WhileWorking(); });
              });
            },
        .copyAddressClicked =
            [this] { CopyAddressCommand(clipboard_, *operations_, Globals().resolvedFile); },
        .copyAllClicked = [this] { CopyAllCommand(clipboard_, *operations_); },
        .watcherTick =
            [this] {
              // Ticks that fall due while a resolve or a download works wait for its end.
              if (!operations_->busy()) {
                watcher_->OnTick();
              }
            },
        .closeRequested = [this] { return CloseRequested(); },
    };
  }

  void Created() {
    operations_->SetTimerPeriod(Control::时钟3, 1000);
    skin_.SkinAdjustAero({210, 0, 0, 3, 0, 0, 0, 0, 0});
  }

  // A handler that works for a while: the window stays painted, the watcher waits, and the
  // user may stop the work. A window closed meanwhile goes once the work has ended.
  void RunWork(Work work, const std::function<void()>& run) {
    work_ = work;
    stopAsked_ = false;
    operations_->SetBusy(true);
    run();
    operations_->SetBusy(false);
    work_ = Work::None;
    if (closing_) {
      window_->Destroy();
    }
  }

  // Called about every 50 ms while a resolve or a download waits, and as its display changes.
  void WhileWorking() {
    if (KeepPainted() && work_ == Work::Download) {
      stopAsked_ = true;
    }
    if (closing_ && work_ == Work::Resolve) {
      pageClient_.Abandon();
    }
  }

  bool CloseRequested() {
    if (work_ == Work::None) {
      return true;
    }
    // The window goes at once; the work ends as soon as it can, without a message box, and
    // the program with it.
    closing_ = true;
    stopAsked_ = true;
    operations_->SetClosed();
    ::ShowWindow(window_->Handle(), SW_HIDE);
    return false;
  }

  Text resolverBase_;
  bool comStarted_ = false;
  WinSkinEngine skin_;
  WinClipboard clipboard_;
  // One client for every page fetch of the run, so that the cookies the resolving service sets
  // are sent back at the next resolve.
  WinHttpClient pageClient_{[this] { WhileWorking(); }};
  std::shared_ptr<Clock> clock_ = std::make_shared<SteadyClock>();
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<WinWindowOperations> operations_;
  std::unique_ptr<ClipboardWatcher> watcher_;
  Work work_ = Work::None;
  // Escape during a download, or the window closed during any work.
  bool stopAsked_ = false;
  bool closing_ = false;
};

}  // namespace

int RunDesktopProgram(const Text& resolverBase) {
  DesktopProgram program(resolverBase);
  StartUpSettings settings;
  settings.createGlobals = [&program] {
    CreateDownloader([&program] { return program.MakeRequest(); }, program.clock());
  };
  settings.exitRoutine = ReleaseGlobals;
  settings.skinFolder = SkinFolder();
  settings.skinFile = SkinFile();
  return StartUp(program, program.skin(), settings);
}

}  // namespace quorvane
