#include "window/clipboard_watcher.h"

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
  if (!NamesAShareHost(clipboard_.GetText())) {
    return;
  }
  window_.ShowWindow();
  window_.SetText(Control::编辑框_地址, clipboard_.GetText());
}

}  // namespace quorvane
