#pragma once

#include <chrono>
#include <functional>

#include "window/window_operations.h"

namespace quorvane {

// The window operations of a desktop window whose handlers may work for a while.
class BusyWindowOperations : public WindowOperations {
 public:
  int MessageBoxWithTitle(const Text& message, int buttons, const Text& title) final;
  int MessageBox(const Text& message, int buttons) final;

  // While a handler is busy (a resolve, a download), the window is still painted as its
  // progress display changes; message boxes shown meanwhile run their own loop as usual.
  void SetBusy(bool busy) { busy_ = busy; }
  [[nodiscard]] bool busy() const { return busy_; }
  // The user closed the window while a handler was busy: the handler ends without showing
  // anything more, message boxes included.
  void SetClosed() { closed_ = true; }

 protected:
  // `keepPainted` is what a busy handler's display changes call to keep the window painted;
  // `cancelled` is the toolkit's answer of a message box cancelled, which one that the closed
  // window no longer shows gives.
  BusyWindowOperations(std::function<void()> keepPainted, int cancelled);

  // A message box of one OK button and no icon; returns the toolkit's answer once the user
  // has closed it.
  virtual int ShowMessageBox(const Text& message, const Text& title) = 0;
  // After a change to the display: keeps the window painted while a handler is busy.
  void RepaintWhileBusy();

 private:
  std::function<void()> keepPainted_;
  int cancelled_;
  bool busy_ = false;
  bool closed_ = false;
  std::chrono::steady_clock::time_point lastRepaint_;
};

}  // namespace quorvane
