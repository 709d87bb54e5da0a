#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "app/main_window_handlers.h"
#include "app/window_template.h"
#include "window/control.h"

namespace quorvane {

// TextScaleFor the screen's resolution. The window's layout and font grow by as much.
[[nodiscard]] double TextScale();

// The one window, built from its template with the system's controls: a banner over a tab
// control of three pages. Created hidden; closing it ends the message loop. Its layout and font
// are `scale` times the template's; a control whose caption the font makes larger than its box
// grows to hold it.
class MainWindow {
 public:
  MainWindow(const WindowTemplate& layout, MainWindowHandlers handlers, double scale = TextScale());
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  [[nodiscard]] HWND Handle() const { return window_; }
  // The control's window; nullptr for timers.
  [[nodiscard]] HWND Widget(Control control) const;
  // The timer number of a timer control, else 0.
  [[nodiscard]] UINT_PTR TimerId(Control control) const;
  void Destroy();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControl(const ControlTemplate& item, HWND parent, POINT offset);
  // Moves and sizes the controls whose captions need more room than their boxes give, within
  // the window's client area and, on the pages, `pageRoom` (in the tab control's coordinates).
  void FitCaptions(const WindowTemplate& layout, const RECT& pageRoom);
  void ShowPage(int page);

  MainWindowHandlers handlers_;
  HWND window_ = nullptr;
  HWND tabControl_ = nullptr;
  std::vector<HWND> pages_;
  HFONT font_ = nullptr;
  HBITMAP banner_ = nullptr;
  // Behind the controls of the pages and the labels on them.
  HBRUSH pageBrush_ = nullptr;
  COLORREF pageColour_ = 0;
  std::map<Control, HWND> widgets_;
  std::map<int, Control> commandIds_;
  std::map<Control, UINT_PTR> timers_;
  // The address each link opens, by its window.
  std::map<HWND, std::wstring> linkTargets_;
};

}  // namespace quorvane
