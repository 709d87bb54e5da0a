#include "gui/desktop_program.h"

#include <wx/app.h>
#include <wx/init.h>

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
#include "gui/gtk_skin_engine.h"
#include "gui/keep_painted.h"
#include "gui/main_frame.h"
#include "gui/resources.h"
#include "gui/wx_clipboard.h"
#include "gui/wx_window_operations.h"
#include "net/curl_http_client.h"
#include "net/curl_http_request.h"
#include "resolve/resolve_command.h"
#include "ui/site.h"

namespace quorvane {
namespace {

class DesktopApp : public wxApp {};

// How long a range on its way may still take to arrive once the user has stopped a download:
// a range of 20 KB at a slow 5 KB/s.
constexpr std::int64_t kStopGraceMs = 5000;

class DesktopProgram : public StartUpPlatform {
 public:
  DesktopProgram(int argc, char** argv, const Text& resolverBase)
      : argc_(argc), argv_(argv), resolverBase_(resolverBase) {}
  ~DesktopProgram() override {
    if (started_) {
      wxEntryCleanup();
    }
  }
  DesktopProgram(const DesktopProgram&) = delete;
  DesktopProgram& operator=(const DesktopProgram&) = delete;

  GtkSkinEngine& skin() { return skin_; }

  void Start() override {
    wxApp::SetInstance(new DesktopApp);
    started_ = wxEntryStart(argc_, argv_);
    if (!started_) {
      std::exit(EXIT_FAILURE);
    }
  }

  void RegisterExitRoutine(void (*routine)()) override { std::atexit(routine); }

  void LoadMainWindow() override {
    frame_ = new MainFrame(MainWindowTemplate(DownloadFolder()), Handlers());
    window_ = std::make_unique<WxWindowOperations>(*frame_, [this] { WhileWorking(); });
    watcher_ = std::make_unique<ClipboardWatcher>(clipboard_, *window_);
    skin_.SetMainWindow(frame_);
    frame_->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) { OnClose(event); });
    wxTheApp->SetTopWindow(frame_);
    Created();
    frame_->Show();
  }

  void RunMessageLoop() override {
    wxTheApp->OnRun();
    // Text the copy commands left on the clipboard outlives the program where the desktop
    // keeps it.
    clipboard_.Store();
    wxTheApp->OnExit();
  }

  // The downloader's request object: a transfer that the user stops keeps the range on its
  // way and ends as aborted.
  std::shared_ptr<HttpRequest> MakeRequest() {
    return std::make_shared<StoppableRequest>(
        std::make_shared<CurlHttpRequest>([this] { WhileWorking(); }),
        [this] { return stopAsked_; }, [] { Globals().downloader->Abort(); }, kStopGraceMs, clock_);
  }

  std::shared_ptr<Clock> clock() const { return clock_; }

 private:
  enum class Work { None, Resolve, Download };

  MainWindowHandlers Handlers() {
    return MainWindowHandlers{
        [this] { window_->OpenAddress(kFeedbackPage); },
        [this] {
          RunWork(Work::Resolve, [this] {
            ResolveCommand(pageClient_, *window_, Globals().resolvedFile, resolverBase_);
          });
        },
        [this] {
          RunWork(Work::Download, [this] {
            DownloadCommand(*window_, Globals().resolvedFile, *Globals().downloader,
                            [this] { WhileWorking(); });
          });
        },
        [this] { CopyAddressCommand(clipboard_, *window_, Globals().resolvedFile); },
        [this] { CopyAllCommand(clipboard_, *window_); },
        [this] {
          // Ticks that fall due while a resolve or a download works wait for its end.
          if (!window_->Busy()) {
            watcher_->OnTick();
          }
        },
    };
  }

  void Created() {
    window_->SetTimerPeriod(Control::时钟3, 1000);
    skin_.SkinAdjustAero({210, 0, 0, 3, 0, 0, 0, 0, 0});
  }

  // A handler that works for a while: the window stays painted, the watcher waits, and the
  // user may stop the work. A window closed meanwhile goes once the work has ended.
  void RunWork(Work work, const std::function<void()>& run) {
    work_ = work;
    stopAsked_ = false;
    window_->SetBusy(true);
    run();
    window_->SetBusy(false);
    work_ = Work::None;
    if (closing_) {
      frame_->Destroy();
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

  void OnClose(wxCloseEvent& event) {
    if (work_ == Work::None) {
      event.Skip();
      return;
    }
    // The window goes at once; the work ends as soon as it can, without a message box, and
    // the program with it.
    event.Veto();
    closing_ = true;
    stopAsked_ = true;
    window_->SetClosed();
    frame_->Hide();
  }

  int argc_;
  char** argv_;
  Text resolverBase_;
  bool started_ = false;
  GtkSkinEngine skin_;
  WxClipboard clipboard_;
  // One client for every page fetch of the run, so that the cookies the resolving service sets
  // are sent back at the next resolve.
  CurlHttpClient pageClient_{[this] { WhileWorking(); }};
  std::shared_ptr<Clock> clock_ = std::make_shared<SteadyClock>();
  MainFrame* frame_ = nullptr;  // owned by the toolkit, which deletes it when it closes
  std::unique_ptr<WxWindowOperations> window_;
  std::unique_ptr<ClipboardWatcher> watcher_;
  Work work_ = Work::None;
  // Escape during a download, or the window closed during any work.
  bool stopAsked_ = false;
  bool closing_ = false;
};

}  // namespace

int RunDesktopProgram(int argc, char** argv, const Text& resolverBase) {
  DesktopProgram program(argc, argv, resolverBase);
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
