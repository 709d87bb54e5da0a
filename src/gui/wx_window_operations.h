#pragma once

#include <functional>
#include <string>

#include "app/busy_window_operations.h"

namespace quorvane {

class MainFrame;

// The window operations on the wx main window. Texts are converted between code page 936
// and the toolkit's UTF-8 here.
class WxWindowOperations : public BusyWindowOperations {
 public:
  // `keepPainted` is what a busy handler's display changes call to keep the window painted
  // (KeepPaintedAndCatchEscape when not given).
  explicit WxWindowOperations(MainFrame& frame, std::function<void()> keepPainted = {});

  Text GetText(Control control) override;
  void SetText(Control control, const Text& text) override;
  std::string GetUnicodeText(Control control) override;
  void SetUnicodeText(Control control, const std::string& utf8) override;
  void SetTimerPeriod(Control timer, int milliseconds) override;
  void SetProgressPosition(Control bar, int position) override;
  void ShowWindow() override;
  void AppendText(Control editBox, const Text& text) override;
  void OpenAddress(const Text& address) override;

 private:
  int ShowMessageBox(const Text& message, const Text& title) override;

  MainFrame& frame_;
};

}  // namespace quorvane
