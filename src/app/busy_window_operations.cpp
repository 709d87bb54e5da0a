#include "app/busy_window_operations.h"

#include <utility>

#include "text/code_page.h"

namespace quorvane {

BusyWindowOperations::BusyWindowOperations(std::function<void()> keepPainted, int cancelled)
    : keepPainted_(std::move(keepPainted)), cancelled_(cancelled) {}

int BusyWindowOperations::MessageBoxWithTitle(const Text& message, int /*buttons*/,
                                              const Text& title) {
  if (closed_) {
    return cancelled_;
  }
  // The box runs its own loop: the window is painted and the watcher's ticks arrive there.
  const bool wasBusy = busy_;
  busy_ = false;
  const int result = ShowMessageBox(message, title);
  busy_ = wasBusy;
  return result;
}

int BusyWindowOperations::MessageBox(const Text& message, int buttons) {
  static const Text kDefaultCaption = Cp936FromUtf8("信息：");
  return MessageBoxWithTitle(message, buttons, kDefaultCaption);
}

void BusyWindowOperations::RepaintWhileBusy() {
  if (!busy_) {
    return;
  }
  // A fast transfer sets the display hundreds of times a second; painting it about as often
  // as the screen can show keeps the transfer fast.
  const auto now = std::chrono::steady_clock::now();
  if (now - lastRepaint_ < std::chrono::milliseconds(40)) {
    return;
  }
  lastRepaint_ = now;
  keepPainted_();
}

}  // namespace quorvane
