/*
 * Reads and changes the main window's controls by asking MainWindow for a control's handle and
 * making Win32 calls on it. A control without a handle reads as empty and ignores changes. Text
 * arrives as code page 936 or as UTF-8, and both go through wide strings. Setting a text or the
 * progress ends in RepaintWhileBusy, while appending text does not call it.
 */
#include "wingui/win_window_operations.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <utility>

#include "text/code_page.h"
#include "text/wide_text.h"
#include "wingui/main_window.h"

namespace quorvane {
namespace {

std::wstring ToWide(const Text& text) {
  const std::u16string utf16 = Utf16FromCp936(text);
  // Copied unit by unit: wchar_t is 16 bits on Windows, so surrogate pairs come through whole.
  return {utf16.begin(), utf16.end()};
}

std::wstring WindowText(HWND widget) {
  const int length = ::GetWindowTextLengthW(widget);
  // One more than the length, for the zero that GetWindowTextW writes. The reported length may be
  // larger than the text, so the string is then cut to what was copied: 5 characters take a buffer
  // of 6 and end as 5.
  std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
  const int copied = ::GetWindowTextW(widget, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return text;
}

}  // namespace

// The main window is held by reference and has to outlive this object.
WinWindowOperations::WinWindowOperations(MainWindow& window, std::function<void()> keepPainted)
    : BusyWindowOperations(std::move(keepPainted), IDCANCEL), window_(window) {}

Text WinWindowOperations::GetText(Control control) {
  HWND widget = window_.Widget(control);
  if (widget == nullptr) {
    return {};
  }
  const std::wstring text = WindowText(widget);
  return Cp936FromUtf16(std::u16string(text.begin(), text.end()));
}

void WinWindowOperations::SetText(Control control, const Text& text) {
  if (HWND widget = window_.Widget(control); widget != nullptr) {
    ::SetWindowTextW(widget, ToWide(text).c_str());
  }
  RepaintWhileBusy();
}

std::string WinWindowOperations::GetUnicodeText(Control control) {
  HWND widget = window_.Widget(control);
  return widget == nullptr ? std::string() : Utf8FromWide(WindowText(widget));
}

void WinWindowOperations::SetUnicodeText(Control control, const std::string& utf8) {
  if (HWND widget = window_.Widget(control); widget != nullptr) {
    ::SetWindowTextW(widget, WideFromUtf8(utf8).c_str());
  }
  RepaintWhileBusy();
}

void WinWindowOperations::SetTimerPeriod(Control timer, int milliseconds) {
  const UINT_PTR id = window_.TimerId(timer);
  if (id == 0 || window_.Handle() == nullptr) {
    return;
  }
  const int period = std::max(milliseconds, 0);
  // A timer not seen before gets 0 here, so stopping one that was never started does nothing. An
  // unchanged period returns early because SetTimer would begin the countdown again, and a caller
  // repeating the same period could keep putting off the tick.
  int& current = timerPeriods_[timer];
  if (period == current) {
    return;
  }
  current = period;
  if (period > 0) {
    ::SetTimer(window_.Handle(), id, static_cast<UINT>(period), nullptr);
  } else {
    ::KillTimer(window_.Handle(), id);
  }
}

// Positions are held to 0 to 100, so 150 shows as 100.
void WinWindowOperations::SetProgressPosition(Control bar, int position) {
  if (HWND widget = window_.Widget(bar); widget != nullptr) {
    ::SendMessageW(widget, PBM_SETPOS, static_cast<WPARAM>(std::clamp(position, 0, 100)), 0);
  }
  RepaintWhileBusy();
}

void WinWindowOperations::ShowWindow() {
  HWND window = window_.Handle();
  if (window != nullptr && !::IsWindowVisible(window)) {
    ::ShowWindow(window, SW_SHOW);
  }
}

void WinWindowOperations::AppendText(Control editBox, const Text& text) {
  HWND box = window_.Widget(editBox);
  if (box == nullptr) {
    return;
  }
  // An empty selection at the end of the text makes the replacement an insertion there, leaving
  // the existing text alone. FALSE keeps the insertion out of the box's undo, and the last message
  // scrolls the new end into view.
  const LRESULT end = ::SendMessageW(box, WM_GETTEXTLENGTH, 0, 0);
  ::SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(end), end);
  ::SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(ToWide(text).c_str()));
  ::SendMessageW(box, EM_SCROLLCARET, 0, 0);
}

int WinWindowOperations::ShowMessageBox(const Text& message, const Text& title) {
  // The box has no owner; being modal for the task, it still keeps input from the program's
  // windows.
  return ::MessageBoxW(nullptr, ToWide(message).c_str(), ToWide(title).c_str(),
                       MB_OK | MB_TASKMODAL | MB_SETFOREGROUND);
}

void WinWindowOperations::OpenAddress(const Text& address) {
  ::ShellExecuteW(nullptr, L"open", ToWide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace quorvane
