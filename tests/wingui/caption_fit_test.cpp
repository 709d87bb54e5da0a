#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window_handlers.h"
#include "app/window_template.h"
#include "text/wide_text.h"
#include "wingui/main_window.h"

namespace quorvane {
namespace {

struct Placed {
  const ControlTemplate* item;
  RECT box;  // in the tab control's coordinates for controls of a page, else the window's
};

SIZE ExtentIn(HWND control, const std::wstring& text) {
  HDC dc = ::GetDC(control);
  HGDIOBJ previous =
      ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE extent{0, 0};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  ::SelectObject(dc, previous);
  ::ReleaseDC(control, dc);
  return extent;
}

bool HasCaption(const ControlTemplate& item) {
  switch (item.kind) {
    case ControlKind::Label:
    case ControlKind::TransLabel:
    case ControlKind::Button:
    case ControlKind::HyperLinker:
    case ControlKind::ComboBox:
      return !item.text.empty();
    default:
      return false;
  }
}

// Needs a display: run by the Wine window test, on its virtual X server and in its prefix,
// where the stand-in for the template's font draws every Latin and Chinese character.
//
// Every caption of the template fits its box in the font the window draws it with, at the
// text sizes of 100, 125 and 150 %; no box leaves its page or covers another; a label or link
// whose text fitted stays within the box the template gives it.
TEST(CaptionFit, EveryCaptionFitsItsBoxAtEveryScale) {
  for (const double scale : {1.0, 1.25, 1.5}) {
    SCOPED_TRACE(scale);
    const WindowTemplate layout =
        ScaledTemplate(MainWindowTemplate("C:\\下载\\Taldrin\\", 16), scale);
    MainWindow window(MainWindowTemplate("C:\\下载\\Taldrin\\", 16), MainWindowHandlers{}, scale);
    ASSERT_NE(window.Handle(), nullptr);
    HWND tabControl = window.Widget(Control::选择夹1);
    std::vector<Placed> placed;
    for (const ControlTemplate& item : layout.controls) {
      HWND control = window.Widget(item.control);
      if (control == nullptr) continue;
      SCOPED_TRACE(item.name);
      RECT box{0, 0, 0, 0};
      ::GetWindowRect(control, &box);
      if (item.kind == ControlKind::ComboBox) {
        // The window of a drop-down list includes its list; the closed box is its text's
        // line within a border.
        box.bottom = box.top +
                     static_cast<int>(
                         ::SendMessageW(control, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) +
                     6;
      }
      HWND parent = ::GetParent(control);
      ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&box), 2);
      // Within its page: the part of the page that shows.
      RECT room{0, 0, 0, 0};
      ::GetClientRect(parent, &room);
      if (HasCaption(item)) {
        EXPECT_GE(box.left, room.left);
        EXPECT_GE(box.top, room.top);
        EXPECT_LE(box.right, room.right);
        EXPECT_LE(box.bottom, room.bottom);
      }
      if (item.page != kWindowPage) {
        ::MapWindowPoints(parent, tabControl, reinterpret_cast<POINT*>(&box), 2);
      }
      placed.push_back({&item, box});
      if (!HasCaption(item)) continue;
      const std::wstring caption =
          WideFromUtf8(item.kind == ControlKind::ComboBox ? "16" : item.text);
      const SIZE text = ExtentIn(control, caption);
      // Buttons draw their caption inside a raised border; a drop-down list beside its arrow.
      SIZE margins{0, 0};
      if (item.kind == ControlKind::Button) {
        margins = {4 * ::GetSystemMetrics(SM_CXEDGE), 2 * ::GetSystemMetrics(SM_CYEDGE)};
      } else if (item.kind == ControlKind::ComboBox) {
        margins = {::GetSystemMetrics(SM_CXVSCROLL) + 2 * ::GetSystemMetrics(SM_CXEDGE), 6};
      }
      const int width = box.right - box.left;
      const int height = box.bottom - box.top;
      EXPECT_LE(text.cx + margins.cx, width) << text.cx;
      EXPECT_LE(text.cy + margins.cy, height) << text.cy;
      // A label or link that held its text in the template's box may give room up to a
      // neighbour, but never moves out of that box.
      if ((item.kind == ControlKind::Label || item.kind == ControlKind::HyperLinker) &&
          text.cx <= item.width && text.cy <= item.height) {
        EXPECT_GE(box.left, item.left);
        EXPECT_GE(box.top, item.top);
        EXPECT_LE(box.right, item.left + item.width);
        EXPECT_LE(box.bottom, item.top + item.height);
      }
    }
    for (const Placed& a : placed) {
      for (const Placed& b : placed) {
        if (&a == &b || a.item->page != b.item->page || a.item->page == kWindowPage) continue;
        RECT both{};
        EXPECT_FALSE(::IntersectRect(&both, &a.box, &b.box)) << a.item->name << " " << b.item->name;
      }
    }
    window.Destroy();
  }
}

}  // namespace
}  // namespace quorvane
