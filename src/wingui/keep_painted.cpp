#include "wingui/keep_painted.h"

#include <windows.h>

namespace quorvane {
namespace {

bool IsInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// The next message that is not a timer's tick.
bool NextMessage(MSG& message) {
  return ::PeekMessageW(&message, nullptr, 0, WM_TIMER - 1, PM_REMOVE) != FALSE ||
         ::PeekMessageW(&message, nullptr, WM_TIMER + 1, 0xFFFFFFFF, PM_REMOVE) != FALSE;
}

}  // namespace

bool KeepPaintedAndCatchEscape() {
  bool escape = false;
  MSG message;
  while (NextMessage(message)) {
    if (message.message == WM_QUIT) {
      // For the message loop, once the handler has returned.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (IsInput(message.message)) {
      escape = escape || (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE);
      continue;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return escape;
}

}  // namespace quorvane
