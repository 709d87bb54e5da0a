/*
 * Connects the main window's events to the resolve, download and copy commands. Resolves and
 * downloads go through RunWork, which marks the window busy; while they run, they call back into
 * WhileWorking, which keeps the window painted and notes a stop or a close. Those callbacks and
 * CloseRequested share `work_`, `stopAsked_` and `closing_`, so a close during work only asks for
 * the end, and RunWork destroys the window afterwards. Attach has to come before any handler runs,
 * as the handlers use the operations and the watcher it sets.
 */
#include "app/desktop_commands.h"

#include <utility>

#include "app/app_state.h"
#include "app/settings_file.h"
#include "app/user_folders.h"
#include "app/user_settings.h"
#include "download/steady_clock.h"
#include "text/code_page.h"
#include "vocabulary/site.h"
#include "window/control.h"
#include "window/copy_commands.h"
#include "window/download_command.h"
#include "window/parallel_download_command.h"
#include "window/resolve_command.h"

namespace quorvane {
DesktopCommands::DesktopCommands(const Text& resolverBase, Clipboard& clipboard,
                                 HttpClient& pageClient, std::function<void()> abandonPageFetch,
                                 std::function<bool()> keepPaintedAndCatchEscape,
                                 std::string settingsFile)
    : resolverBase_(resolverBase),
      clipboard_(clipboard),
      pageClient_(pageClient),
      abandonPageFetch_(std::move(abandonPageFetch)),
      keepPaintedAndCatchEscape_(std::move(keepPaintedAndCatchEscape)),
      settingsFile_(std::move(settingsFile)),
      clock_(std::make_shared<SteadyClock>()) {}

MainWindowHandlers DesktopCommands::Handlers() {
  return MainWindowHandlers{
      .bannerClicked = [this] { operations_->OpenAddress(kFeedbackPage); },
      .resolveClicked =
          [this] {
            RunWork(Work::Resolve, [this] {
              ResolveCommand(pageClient_, *operations_, Globals().resolvedFile, resolverBase_);
            });
          },
      .downloadClicked = [this] { RunWork(Work::Download, [this] { Download(); }); },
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

void DesktopCommands::Attach(BusyWindowOperations& operations, std::function<void()> hideWindow,
                             std::function<void()> destroyWindow) {
  // Kept as a pointer, so the operations must outlive the handlers' use of them.
  operations_ = &operations;
  hideWindow_ = std::move(hideWindow);
  destroyWindow_ = std::move(destroyWindow);
  watcher_ = std::make_unique<ClipboardWatcher>(clipboard_, operations);
}

void DesktopCommands::Created(SkinEngine& skin) {
  operations_->SetTimerPeriod(Control::时钟3, 1000);
  skin.SkinAdjustAero({210, 0, 0, 3, 0, 0, 0, 0, 0});
}

StartUpSettings DesktopCommands::Settings(
    std::function<std::shared_ptr<HttpRequest>()> makeTransfer,
    std::function<std::shared_ptr<HttpRequest>()> makeConnection, std::string_view skinFile) {
  makeConnection_ = std::move(makeConnection);
  StartUpSettings settings;
  // Runs later than this call, so this object must still exist then. A download over one
  // connection dereferences the downloader made here, while one over several makes its requests
  // with `makeConnection_` instead.
  settings.createGlobals = [this, makeTransfer = std::move(makeTransfer)] {
    CreateDownloader(makeTransfer, clock_);
  };
  settings.exitRoutine = ReleaseGlobals;
  settings.skinFolder = SkinFolder();
  settings.skinFile = skinFile;
  return settings;
}

void DesktopCommands::RunWork(Work work, const std::function<void()>& run) {
  work_ = work;
  // Clears the stop of an earlier download, which would otherwise end this one at its first check.
  stopAsked_ = false;
  operations_->SetBusy(true);
  run();
  operations_->SetBusy(false);
  work_ = Work::None;
  // Checked only after the command has returned, so the window is not destroyed while the command
  // still uses it.
  if (closing_) {
    destroyWindow_();
  }
}

void DesktopCommands::WhileWorking() {
  // The painting call stands first in the condition so that it runs during a resolve too; after
  // `work_ ==` it would be skipped there. Escape counts only for a download.
  if (keepPaintedAndCatchEscape_() && work_ == Work::Download) {
    stopAsked_ = true;
  }
  // A download's page fetch is the renewal of its address, which the user's stop ends too.
  if (work_ == Work::Resolve ? closing_ : stopAsked_) {
    abandonPageFetch_();
  }
}

void DesktopCommands::Download() {
  SaveSettings();
  // Read once, so a change to the box during the transfer does not affect it.
  const int connections = Connections();
  const RenewAddress renew = [this](const LocalPath& targetPath) {
    return RenewAddressCommand(pageClient_, *operations_, resolverBase_, Globals().resolvedFile,
                               targetPath);
  };
  if (connections > 1) {
    ParallelDownloadCommand(*operations_, Globals().resolvedFile,
                            {.connections = connections,
                             .makeRequest = makeConnection_,
                             .clock = clock_,
                             .whileWaiting =
                                 [this] {
                                   WhileWorking();
                                   // Read after WhileWorking, so an Escape caught in this very
                                   // call already stops the transfer.
                                   return stopAsked_;
                                 },
                             .renewAddress = renew});
    return;
  }
  // The transfer's own waits keep the window painted.
  DownloadCommand(
      *operations_, Globals().resolvedFile, *Globals().downloader, [this] { WhileWorking(); },
      [this] { return stopAsked_; }, renew);
}

int DesktopCommands::Connections() {
  // A text that gives no valid count falls back to the fewest connections, both for the download
  // and for the saved settings.
  return ConnectionCount(operations_->GetUnicodeText(Control::组合框_连接数))
      .value_or(kFewestConnections);
}

void DesktopCommands::SaveSettings() {
  // A file that cannot be written costs the next start its memory, not this run its work.
  static_cast<void>(WriteSettingsFile(settingsFile_, Connections(),
                                      operations_->GetUnicodeText(Control::编辑框_路径)));
}

bool DesktopCommands::CloseRequested() {
  // Saved before the branch, so the settings are kept whether the window closes now or after the
  // work.
  SaveSettings();
  if (work_ == Work::None) {
    return true;
  }
  // The window goes at once; the work ends as soon as it can, without a message box, and the
  // program with it.
  closing_ = true;
  // Set as well as `closing_` because a running download looks only at this flag, while a resolve
  // and RunWork look at `closing_`.
  stopAsked_ = true;
  operations_->SetClosed();
  hideWindow_();
  return false;
}

}  // namespace quorvane
