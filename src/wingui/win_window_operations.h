#pragma once

#include <windows.h>
// The system's macro would rename the interface's member.
#undef MessageBox

#include <functional>
#include <map>
#include <string>

#include "app/busy_window_operations.h"

namespace quorvane {

class MainWindow;

// The window operations on the Win32 main window. Texts are converted between code page 936
// and the system's UTF-16 here.
class WinWindowOperations : public BusyWindowOperations {
 public:
  // `keepPainted` is what a busy handler's display changes call to keep the window painted.
  WinWindowOperations(MainWindow& window, std::function<void()> keepPainted);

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

  MainWindow& window_;
  std::map<Control, int> timerPeriods_;
};

}  // namespace quorvane
