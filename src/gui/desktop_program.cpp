/*
 * Runs the desktop program on wxWidgets. RunDesktopProgram loads the user's settings, builds a
 * DesktopProgram and hands it to StartUp as the platform, together with its skin engine and the
 * start-up settings. The program object joins the window, the clipboard, the page client and the
 * commands, which reach each other through callbacks that capture it, so it must stay in place
 * until StartUp returns. Start has to succeed before a window can be made.
 */
#include "gui/desktop_program.h"

#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "app/desktop_commands.h"
#include "app/settings_file.h"
#include "app/start_up.h"
#include "app/user_folders.h"
#include "app/window_template.h"
#include "gui/gtk_skin_engine.h"
#include "gui/keep_painted.h"
#include "gui/main_frame.h"
#include "gui/resources.h"
#include "gui/toolkit_start.h"
#include "gui/wx_clipboard.h"
#include "gui/wx_window_operations.h"
#include "http/http_adapters.h"
#include "text/code_page.h"

namespace quorvane {
namespace {

// The toolkit needs an application object; the program's own steps are in DesktopProgram.
class DesktopApp : public wxApp {};

class DesktopProgram : public StartUpPlatform {
 public:
  // The commands are built from settings_, since the parameter has been moved from by then.
  DesktopProgram(int argc, char** argv, UserSettings settings)
      : argc_(argc),
        argv_(argv),
        settings_(std::move(settings)),
        commands_(
            Cp936FromUtf8(settings_.resolverBase), clipboard_, *pageClient_,
            [this] { pageClient_->Abandon(); }, KeepPaintedAndCatchEscape, SettingsFile()) {}
  ~DesktopProgram() override {
    // This runs before the members are destroyed, so the toolkit shuts down while the objects its
    // windows call still exist.
    if (started_) {
      wxEntryCleanup();
    }
  }
  DesktopProgram(const DesktopProgram&) = delete;
  DesktopProgram& operator=(const DesktopProgram&) = delete;

  GtkSkinEngine& skin() { return skin_; }
  DesktopCommands& commands() { return commands_; }

  void Start() override {
    wxApp::SetInstance(new DesktopApp);
    started_ = StartToolkit(argc_, argv_);
    if (!started_) {
      // std::exit does not unwind the stack, so the destructor, and with it the toolkit's cleanup,
      // is not run on this path.
      std::exit(EXIT_FAILURE);
    }
  }

  void RegisterExitRoutine(void (*routine)()) override { std::atexit(routine); }

  void LoadMainWindow() override {
    frame_ = new MainFrame(MainWindowTemplate(settings_.folder, settings_.connections),
                           commands_.Handlers());
    window_ = std::make_unique<WxWindowOperations>(*frame_, [this] { commands_.WhileWorking(); });
    commands_.Attach(
        *window_, [this] { frame_->Hide(); }, [this] { frame_->Destroy(); });
    // The skin engine ignores an opacity adjustment until it knows the window, so this comes
    // before the engine is passed to Created.
    skin_.SetMainWindow(frame_);
    wxTheApp->SetTopWindow(frame_);
    commands_.Created(skin_);
    frame_->Show();
  }

  void RunMessageLoop() override {
    wxTheApp->OnRun();
    // Text the copy commands left on the clipboard outlives the program where the desktop
    // keeps it.
    clipboard_.Store();
    wxTheApp->OnExit();
  }

  // The downloader's transfer of one range.
  std::shared_ptr<HttpRequest> MakeTransfer() {
    // Transfers made here run WhileWorking as they wait, which reaches the window, so they belong
    // on the window's thread.
    return MakeRequestObject([this] { commands_.WhileWorking(); });
  }

 private:
  int argc_;
  char** argv_;
  UserSettings settings_;
  bool started_ = false;
  GtkSkinEngine skin_;
  WxClipboard clipboard_;
  // The callback names commands_, which is built later; it may run only once construction is
  // complete.
  const std::unique_ptr<PageClientBase> pageClient_ =
      MakePageClient([this] { commands_.WhileWorking(); });
  // Declared after the settings, clipboard and page client because its initialiser uses all three;
  // members are built in order of declaration.
  DesktopCommands commands_;
  MainFrame* frame_ = nullptr;  // owned by the toolkit, which deletes it when it closes
  std::unique_ptr<WxWindowOperations> window_;
};

}  // namespace

int RunDesktopProgram(int argc, char** argv, const Text& resolverBase) {
  // The resolver base arrives in code page 936 and is held in the settings as UTF-8; the
  // constructor converts it back for the commands.
  DesktopProgram program(
      argc, argv,
      LoadUserSettings({.folder = DownloadFolder(), .resolverBase = Utf8FromCp936(resolverBase)}));
  const StartUpSettings settings = program.commands().Settings(
      [&program] { return program.MakeTransfer(); },
      // Several connections wait on threads of their own, which must not touch the window.
      [] { return MakeRequestObject({}); }, SkinFile());
  return StartUp(program, program.skin(), settings);
}

}  // namespace quorvane
