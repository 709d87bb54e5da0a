#pragma once

#include "ui/window_operations.h"

namespace quorvane {

// The window operations of a desktop window whose handlers may work for a while.
class BusyWindowOperations : public WindowOperations {
 public:
  // While a handler is busy (a resolve, a download), the window is still painted as its
  // progress display changes; message boxes shown meanwhile run their own loop as usual.
  void SetBusy(bool busy) { busy_ = busy; }
  [[nodiscard]] bool busy() const { return busy_; }
  // The user closed the window while a handler was busy: the handler ends without showing
  // anything more, message boxes included.
  void SetClosed() { closed_ = true; }

 protected:
  [[nodiscard]] bool closed() const { return closed_; }

 private:
  bool busy_ = false;
  bool closed_ = false;
};

}  // namespace quorvane
