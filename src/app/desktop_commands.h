#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/busy_window_operations.h"
#include "app/main_window_handlers.h"
#include "app/skin_engine.h"
#include "app/start_up.h"
#include "clipboard/clipboard.h"
#include "download/clock.h"
#include "download/http_request.h"
#include "fetch/http_client.h"
#include "text/text.h"
#include "window/clipboard_watcher.h"

namespace quorvane {

// The main window's handlers as both desktop programs run them, and the bookkeeping of a
// handler that works for a while (a resolve, a download): the window stays painted, the
// watcher waits, and the user may stop the work. A window closed meanwhile goes once the work
// has ended.
class DesktopCommands {
 public:
  // `pageClient` makes every page fetch of the run, so that the cookies the resolving service
  // sets are sent back at the next resolve; `abandonPageFetch` ends its fetch at once.
  // `keepPaintedAndCatchEscape` is the toolkit's KeepPaintedAndCatchEscape. The chosen
  // connection count and folder are written to `settingsFile` when a download starts and when
  // the window is closed.
  DesktopCommands(const Text& resolverBase, Clipboard& clipboard, HttpClient& pageClient,
                  std::function<void()> abandonPageFetch,
                  std::function<bool()> keepPaintedAndCatchEscape, std::string settingsFile);

  // For the main window about to be made; none of them runs before Attach.
  [[nodiscard]] MainWindowHandlers Handlers();
  // The main window exists: the commands and the clipboard watcher work on it through
  // `operations`. `hideWindow` takes it from the screen; `destroyWindow` ends it for good, and
  // the message loop with it.
  void Attach(BusyWindowOperations& operations, std::function<void()> hideWindow,
              std::function<void()> destroyWindow);
  // The main window's created handler.
  void Created(SkinEngine& skin);
  // The program's start-up: its skin is `skinFile`, and the global downloader's request
  // object is made by `makeTransfer`. A download over several connections makes each of them with
  // `makeConnection`, whose request objects never touch the window: they wait on threads of
  // their own.
  [[nodiscard]] StartUpSettings Settings(
      std::function<std::shared_ptr<HttpRequest>()> makeTransfer,
      std::function<std::shared_ptr<HttpRequest>()> makeConnection, std::string_view skinFile);
  // Called about every 50 ms while a resolve or a download waits, and as its display changes.
  void WhileWorking();

 private:
  enum class Work { None, Resolve, Download };

  void RunWork(Work work, const std::function<void()>& run);
  void Download();
  bool CloseRequested();
  // The connection count chosen in the window.
  [[nodiscard]] int Connections();
  void SaveSettings();

  Text resolverBase_;
  Clipboard& clipboard_;
  HttpClient& pageClient_;
  std::function<void()> abandonPageFetch_;
  std::function<bool()> keepPaintedAndCatchEscape_;
  std::string settingsFile_;
  std::function<std::shared_ptr<HttpRequest>()> makeConnection_;
  std::shared_ptr<Clock> clock_;
  BusyWindowOperations* operations_ = nullptr;
  std::function<void()> hideWindow_;
  std::function<void()> destroyWindow_;
  std::unique_ptr<ClipboardWatcher> watcher_;
  Work work_ = Work::None;
  // Escape during a download, or the window closed during any work.
  bool stopAsked_ = false;
  bool closing_ = false;
};

}  // namespace quorvane
