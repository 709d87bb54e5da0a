#include "window/clipboard_watcher.h"

#include "window/control.h"

namespace quorvane {

namespace {

// The service's two share hosts without their top-level domain. Most links name the first,
// so it is looked for first.
constexpr const char* kPanHostFragment = "pan.baidu";
constexpr const char* kYunHostFragment = "yun.baidu";

bool HoldsFragment(const Text& text, const char* fragment) {
  return FindText(text, fragment, 0, false) != -1;
}

}  // namespace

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
  if (!HoldsFragment(clipboard_.GetText(), kPanHostFragment) &&
      !HoldsFragment(clipboard_.GetText(), kYunHostFragment)) {
    return;
  }
  window_.ShowWindow();
  window_.SetText(Control::编辑框_地址, clipboard_.GetText());
}

}  // namespace quorvane
