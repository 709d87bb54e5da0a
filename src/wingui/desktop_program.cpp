/*
 * Wires the desktop program together: one object owns the settings, the page client, the commands
 * and the main window, and is also the platform that the start-up sequence calls back. Start has
 * to run before LoadMainWindow, because building the window creates common controls and decodes
 * the banner through COM. RunMessageLoop in turn uses the window that LoadMainWindow built. Page
 * fetches and transfers made by MakeTransfer call back into the commands while they work.
 */
#include "wingui/desktop_program.h"

#include <windows.h>
// The system's macro would rename the window operations' member.
#undef MessageBox

#include <commctrl.h>
#include <objbase.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "app/desktop_commands.h"
#include "app/settings_file.h"
#include "app/start_up.h"
#include "app/user_folders.h"
#include "app/window_template.h"
#include "http/http_adapters.h"
#include "text/code_page.h"
#include "wingui/keep_painted.h"
#include "wingui/main_window.h"
#include "wingui/resources.h"
#include "wingui/win_clipboard.h"
#include "wingui/win_skin_engine.h"
#include "wingui/win_window_operations.h"
#include "winnet/system_proxy.h"

namespace quorvane {
namespace {

class DesktopProgram : public StartUpPlatform {
 public:
  // The settings hold the resolver base in UTF-8, while the commands take it in code page 936.
  explicit DesktopProgram(UserSettings settings)
      : settings_(std::move(settings)),
        commands_(
            Cp936FromUtf8(settings_.resolverBase), clipboard_, *pageClient_,
            [this] { pageClient_->Abandon(); }, KeepPaintedAndCatchEscape, SettingsFile()) {}
  ~DesktopProgram() override {
    // CoUninitialize must balance a successful CoInitializeEx, S_FALSE included, and must not
    // follow a failed one.
    if (comStarted_) {
      ::CoUninitialize();
    }
  }
  DesktopProgram(const DesktopProgram&) = delete;
  DesktopProgram& operator=(const DesktopProgram&) = delete;

  WinSkinEngine& skin() { return skin_; }
  DesktopCommands& commands() { return commands_; }

  void Start() override {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS | ICC_LINK_CLASS;
    ::InitCommonControlsEx(&controls);
    // The picture decoder is a COM component.
    comStarted_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    // While the window comes up, rather than on the first click.
    StartSystemProxySearch();
  }

  void RegisterExitRoutine(void (*routine)()) override { std::atexit(routine); }

  // The window is created hidden and shown last, so the user cannot click before Attach has given
  // the commands their window operations.
  void LoadMainWindow() override {
    window_ = std::make_unique<MainWindow>(
        MainWindowTemplate(settings_.folder, settings_.connections), commands_.Handlers());
    operations_ =
        std::make_unique<WinWindowOperations>(*window_, [this] { commands_.WhileWorking(); });
    clipboard_.SetOwner(window_->Handle());
    commands_.Attach(
        *operations_, [this] { ::ShowWindow(window_->Handle(), SW_HIDE); },
        [this] { window_->Destroy(); });
    skin_.SetMainWindow(window_->Handle());
    commands_.Created(skin_);
    ::ShowWindow(window_->Handle(), SW_SHOW);
    ::UpdateWindow(window_->Handle());
  }

  void RunMessageLoop() override {
    MSG message;
    // GetMessageW returns 0 for WM_QUIT, which the window posts when destroyed, and -1 on an
    // error; both end the loop.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
      // The Tab key moves between the controls, as in a dialog.
      if (!::IsDialogMessageW(window_->Handle(), &message)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
    }
  }

  // The downloader's transfer of one range, through the system's proxy as the page fetch.
  std::shared_ptr<HttpRequest> MakeTransfer() {
    return MakeRequestObject([this] { commands_.WhileWorking(); }, ProxySetting{.system = true});
  }

 private:
  UserSettings settings_;
  bool comStarted_ = false;
  WinSkinEngine skin_;
  WinClipboard clipboard_;
  // Must stay declared before commands_, whose initialiser dereferences it. The callback reaches
  // commands_ through this, so it must not run until construction is complete.
  const std::unique_ptr<PageClientBase> pageClient_ =
      MakePageClient([this] { commands_.WhileWorking(); }, ProxySetting{.system = true});
  DesktopCommands commands_;
  std::unique_ptr<MainWindow> window_;
  // Built from *window_, so it is declared after it and destroyed before it.
  std::unique_ptr<WinWindowOperations> operations_;
};

}  // namespace

int RunDesktopProgram(const Text& resolverBase) {
  DesktopProgram program(
      LoadUserSettings({.folder = DownloadFolder(), .resolverBase = Utf8FromCp936(resolverBase)}));
  // The first factory captures program by reference, which holds because program outlives the
  // StartUp call.
  const StartUpSettings settings = program.commands().Settings(
      [&program] { return program.MakeTransfer(); },
      // Several connections wait on threads of their own, which must not touch the window.
      [] { return MakeRequestObject({}, ProxySetting{.system = true}); }, SkinFile());
  return StartUp(program, program.skin(), settings);
}

}  // namespace quorvane
