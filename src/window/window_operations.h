#pragma once

#include <string>

#include "text/text.h"
#include "window/control.h"

namespace quorvane {

// What the commands may do to the main window. Texts cross this interface in code page 936.
class WindowOperations {
 public:
  // The only button code the program uses: one OK button, no icon.
  static constexpr int kOkButton = 0;

  virtual ~WindowOperations() = default;

  [[nodiscard]] virtual Text GetText(Control control) = 0;
  // Replaces the whole text; callers do not compare first, so an equal text is set again.
  virtual void SetText(Control control, const Text& text) = 0;
  // The same in UTF-8, for the folder and name boxes: they name local files, whose names may
  // hold characters that code page 936 has not.
  [[nodiscard]] virtual std::string GetUnicodeText(Control control) = 0;
  virtual void SetUnicodeText(Control control, const std::string& utf8) = 0;
  // Setting the period a timer already has leaves it running undisturbed, so its next tick
  // is not pushed back; 0 or less stops it.
  virtual void SetTimerPeriod(Control timer, int milliseconds) = 0;
  virtual void SetProgressPosition(Control bar, int position) = 0;
  // Brings back a hidden window; a minimised one is left where the user put it.
  virtual void ShowWindow() = 0;
  // Adds at the end and scrolls there, wherever the user left the caret or the view.
  virtual void AppendText(Control editBox, const Text& text) = 0;
  // Returns once the user has closed the box, so the caller goes on after it; meanwhile the
  // program's windows take no input, though its timers still tick.
  virtual int MessageBoxWithTitle(const Text& message, int buttons, const Text& title) = 0;
  // The same with the caption "信息：".
  virtual int MessageBox(const Text& message, int buttons) = 0;
  // Hands the address to the desktop's browser without waiting; a desktop that has none is
  // not our error to report.
  virtual void OpenAddress(const Text& address) = 0;
};

}  // namespace quorvane
