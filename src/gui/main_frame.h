#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>

#include "app/main_window_handlers.h"
#include "app/window_template.h"
#include "window/control.h"

class wxNotebook;

namespace quorvane {

// TextScaleFor the desktop's font resolution. The window's layout grows by as much, so that
// every text stays whole in its box.
[[nodiscard]] double TextScale();

// The one window, built from its template (scaled by TextScale): a banner over a tab control
// of three pages. A control of a page whose caption the desktop's font makes larger than its
// box grows to hold it.
class MainFrame : public wxFrame {
 public:
  MainFrame(const WindowTemplate& layout, MainWindowHandlers handlers);

  // The toolkit's widget of a control; nullptr for timers. The about page's web view is made
  // when its page is first shown, and a blank panel stands in for it until then.
  [[nodiscard]] wxWindow* Widget(Control control) const;
  // The timer of a timer control, else nullptr.
  [[nodiscard]] wxTimer* Timer(Control control) const;

 private:
  void CreateControl(const ControlTemplate& item);
  static void Name(wxWindow* widget, const ControlTemplate& item);
  // Puts the about page's web view in place of its placeholder, once, when its page shows.
  void ShowViewer(const ControlTemplate& item);
  // What the control's event runs, or empty where the program handles none of its events.
  [[nodiscard]] std::function<void()> HandlerOf(Control control);
  void PlacePageControls();

  MainWindowHandlers handlers_;
  WindowTemplate layout_;  // scaled
  wxNotebook* notebook_ = nullptr;
  wxPoint placedAt_;  // where the pages start inside the tab control, once known
  std::map<Control, wxWindow*> widgets_;
  std::map<Control, std::unique_ptr<wxTimer>> timers_;
};

}  // namespace quorvane
