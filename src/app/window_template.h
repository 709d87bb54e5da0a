#pragma once

#include <array>
#include <string>
#include <vector>

#include "window/control.h"

namespace quorvane {

// The kinds of control the main window is built from.
enum class ControlKind {
  EditBox,
  Button,
  Label,
  TransLabel,
  PicBox,
  ProcessBar,
  Tab,
  HyperLinker,
  Timer,
  HtmlViewer,
  // A drop-down list of the numbers 1 to 16; its text is the number chosen.
  ComboBox,
};

// The window itself rather than a page of the tab control.
inline constexpr int kWindowPage = -1;

// One control as the template stores it. Texts are UTF-8: the template is the toolkit's
// data, not the commands'.
struct ControlTemplate {
  Control control;
  const char* name;  // the control's name, also given to the toolkit's widget
  ControlKind kind;
  // kWindowPage, or the index of the tab page that holds the control.
  int page;
  // Left and top: within the window's client area for controls of the window, within the
  // tab control (its tab strip included) for controls on its pages.
  int left;
  int top;
  int width;
  int height;
  std::string text;         // caption or initial content
  std::string target = {};  // the address a link opens
  bool multiLine = false;
};

struct WindowTemplate {
  std::string title;
  int outerWidth;
  int outerHeight;
  std::array<const char*, 3> pageTitles;
  std::vector<ControlTemplate> controls;
};

// The main window; `downloadFolder` (UTF-8, ending with "/") is the folder box's initial text,
// `connections` the count of connections chosen.
[[nodiscard]] WindowTemplate MainWindowTemplate(const std::string& downloadFolder,
                                                int connections = 1);

// The layout made `factor` times as large, for a desktop whose text is that much larger than
// the template was drawn for. Edges are scaled rather than sizes, so that controls that touch
// or line up in the template still do.
[[nodiscard]] WindowTemplate ScaledTemplate(WindowTemplate layout, double factor);

// How many times larger than usual a desktop whose text has `dotsPerInch` draws it (96 is the
// usual), never below 1: the layout only grows, and a resolution the desktop does not know (0
// or less) leaves it as drawn.
[[nodiscard]] double TextScaleFor(double dotsPerInch);

}  // namespace quorvane
