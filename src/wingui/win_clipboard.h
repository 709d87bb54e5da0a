#pragma once

#include <windows.h>

#include "clipboard/clipboard.h"

namespace quorvane {

// The Windows clipboard's Unicode text, code page 936 inside. What the program puts there
// stays after it ends, as the system keeps it.
class WinClipboard : public Clipboard {
 public:
  Text GetText() override;
  bool SetText(const Text& text) override;

  // The window that owns what the program puts on the clipboard; without one, nothing can be
  // put there.
  void SetOwner(HWND owner) { owner_ = owner; }

 private:
  HWND owner_ = nullptr;
};

}  // namespace quorvane
