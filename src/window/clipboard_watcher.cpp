#include "window/clipboard_watcher.h"

#include <algorithm>

#include "resolve/share_link.h"
#include "window/control.h"

namespace quorvane {

ClipboardWatcher::ClipboardWatcher(Clipboard& clipboard, WindowOperations& window)
    : clipboard_(clipboard), window_(window) {}

void ClipboardWatcher::OnTick() {
  if (running_) {
    return;
  }
  running_ = true;
  Look();
  running_ = false;
}

void ClipboardWatcher::Look() {
  // The clipboard is shared with every other program, so each step reads it afresh.
  const bool found = std::any_of(
      kShareHostFragments.begin(), kShareHostFragments.end(),
      [this](const char* fragment) { return HoldsFragment(clipboard_.GetText(), fragment); });
  if (!found) {
    return;
  }
  window_.ShowWindow();
  window_.SetText(Control::编辑框_地址, clipboard_.GetText());
}

}  // namespace quorvane
