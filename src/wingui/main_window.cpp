#include "wingui/main_window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <uxtheme.h>

#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "app/banner_picture.h"
#include "app/fitted_layout.h"
#include "app/user_settings.h"
#include "text/wide_text.h"
#include "vocabulary/site.h"
#include "wingui/resources.h"
#include "wingui/wic_picture.h"

namespace quorvane {
namespace {

constexpr wchar_t kWindowClass[] = L"QuorvaneMainWindow";
constexpr wchar_t kPageClass[] = L"QuorvanePage";
constexpr DWORD kFixedBorder = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// Command numbers of the controls start here; timer numbers are the same.
constexpr int kFirstId = 100;
// Above and below the text of a drop-down list's closed box.
constexpr int kComboBorders = 6;

// A link control's markup: `label` as a link that opens nothing by itself. The control shows
// "&" and other characters of the label as they are.
std::wstring LinkMarkup(const std::string& label) {
  return L"<a>" + WideFromUtf8(label) + L"</a>";
}

// Pages pass their controls' notifications on to the main window, which handles them all.
LRESULT CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
      return ::SendMessageW(::GetAncestor(page, GA_ROOT), message, wParam, lParam);
    default:
      return ::DefWindowProcW(page, message, wParam, lParam);
  }
}

// A styled tab control draws its pages in the window colour, a classic one in the colour of
// dialogs.
int PageColour() {
  return ::IsAppThemed() ? COLOR_WINDOW : COLOR_BTNFACE;
}

HICON ProgramIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
  return static_cast<HICON>(::LoadImageW(instance, L"QUORVANE", IMAGE_ICON,
                                         ::GetSystemMetrics(widthMetric),
                                         ::GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
}

void RegisterClasses(HINSTANCE instance, WNDPROC mainWindowProc) {
  static const bool registered = [instance, mainWindowProc] {
    WNDCLASSEXW main{};
    main.cbSize = sizeof(main);
    main.lpfnWndProc = mainWindowProc;
    main.hInstance = instance;
    main.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // The program's icon (quorvane.rc) at the sizes the system asks for: the large one for the
    // taskbar and Alt-Tab, the small one for the title bar.
    main.hIcon = ProgramIcon(instance, SM_CXICON, SM_CYICON);
    main.hIconSm = ProgramIcon(instance, SM_CXSMICON, SM_CYSMICON);
    main.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    main.lpszClassName = kWindowClass;
    ::RegisterClassExW(&main);
    WNDCLASSEXW page = main;
    page.lpfnWndProc = PageProc;
    page.hbrBackground = ::GetSysColorBrush(PageColour());
    page.lpszClassName = kPageClass;
    ::RegisterClassExW(&page);
    return true;
  }();
  static_cast<void>(registered);
}

HWND CreateChild(const wchar_t* windowClass, const std::wstring& text, DWORD style,
                 DWORD extendedStyle, HWND parent, const ControlTemplate& item, POINT offset,
                 int id) {
  return ::CreateWindowExW(extendedStyle, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                           item.left - offset.x, item.top - offset.y, item.width, item.height,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           ::GetModuleHandleW(nullptr), nullptr);
}

// The extent of `text` in the control's font, its lines broken only where it breaks them.
SIZE TextExtent(HWND control, const std::wstring& text) {
  HDC dc = ::GetDC(control);
  HGDIOBJ previous =
      ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT extent{0, 0, 0, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent,
              DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  ::SelectObject(dc, previous);
  ::ReleaseDC(control, dc);
  return {extent.right, extent.bottom};
}

// The room the caption of a control of the template takes, its borders and margins included.
std::optional<TextNeed> CaptionNeed(HWND control, const ControlTemplate& item) {
  if (control == nullptr || item.text.empty()) return std::nullopt;
  switch (item.kind) {
    case ControlKind::Label:
    case ControlKind::TransLabel:
    case ControlKind::HyperLinker: {
      // Both draw their text from their top left corner, without margins.
      const SIZE extent = TextExtent(control, WideFromUtf8(item.text));
      return TextNeed{extent.cx, extent.cy};
    }
    case ControlKind::Button: {
      SIZE ideal{0, 0};
      if (::SendMessageW(control, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)) == FALSE) {
        return std::nullopt;
      }
      return TextNeed{ideal.cx, ideal.cy, TextAnchor::Middle, TextAnchor::Middle};
    }
    case ControlKind::ComboBox: {
      // The widest number beside the drop-down arrow, inside the closed box's borders.
      const SIZE extent = TextExtent(control, std::to_wstring(kMostConnections));
      const int edges = 2 * ::GetSystemMetrics(SM_CXEDGE);
      return TextNeed{extent.cx + ::GetSystemMetrics(SM_CXVSCROLL) + 2 * edges,
                      extent.cy + kComboBorders};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

double TextScale() {
  HDC screen = ::GetDC(nullptr);
  const int resolution = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return TextScaleFor(resolution);
}

MainWindow::MainWindow(const WindowTemplate& unscaled, MainWindowHandlers handlers, double scale)
    : handlers_(std::move(handlers)) {
  const WindowTemplate layout = ScaledTemplate(unscaled, scale);
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  RegisterClasses(instance, &MainWindow::WindowProc);
  // The default font of dialogs has no Chinese characters: the Chinese one of the system, at
  // 9 points.
  font_ = ::CreateFontW(-static_cast<int>(std::lround(12 * scale)), 0, 0, 0, FW_NORMAL, FALSE,
                        FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"SimSun");
  pageColour_ = ::GetSysColor(PageColour());
  pageBrush_ = ::GetSysColorBrush(PageColour());

  const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  window_ = ::CreateWindowExW(0, kWindowClass, WideFromUtf8(layout.title).c_str(), kFixedBorder,
                              (screenWidth - layout.outerWidth) / 2,
                              (screenHeight - layout.outerHeight) / 2, layout.outerWidth,
                              layout.outerHeight, nullptr, nullptr, instance, this);

  // The tab control first: its pages hold most controls.
  for (const ControlTemplate& item : layout.controls) {
    if (item.kind != ControlKind::Tab) continue;
    // The Tab key moves on into the controls of its pages.
    tabControl_ = CreateChild(WC_TABCONTROLW, L"", WS_TABSTOP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                              WS_EX_CONTROLPARENT, window_, item, {0, 0},
                              kFirstId + static_cast<int>(item.control));
    ::SendMessageW(tabControl_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    widgets_[item.control] = tabControl_;
    for (std::size_t page = 0; page < layout.pageTitles.size(); ++page) {
      std::wstring title = WideFromUtf8(layout.pageTitles[page]);
      TCITEMW tab{};
      tab.mask = TCIF_TEXT;
      tab.pszText = title.data();
      ::SendMessageW(tabControl_, TCM_INSERTITEMW, page, reinterpret_cast<LPARAM>(&tab));
    }
  }
  // Page controls are placed relative to the tab control, its tab strip included; the pages
  // start where the tab control's display area does.
  RECT display{0, 0, 0, 0};
  ::GetClientRect(tabControl_, &display);
  ::SendMessageW(tabControl_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  const POINT pageOrigin{display.left, display.top};
  for (std::size_t page = 0; page < layout.pageTitles.size(); ++page) {
    pages_.push_back(::CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, L"",
                                       WS_CHILD | WS_CLIPSIBLINGS, display.left, display.top,
                                       display.right - display.left, display.bottom - display.top,
                                       tabControl_, nullptr, instance, nullptr));
  }
  for (const ControlTemplate& item : layout.controls) {
    if (item.kind == ControlKind::Tab) continue;
    if (item.page == kWindowPage) {
      CreateControl(item, window_, {0, 0});
    } else {
      CreateControl(item, pages_[static_cast<std::size_t>(item.page)], pageOrigin);
    }
  }
  FitCaptions(layout, display);
  ShowPage(0);
}

MainWindow::~MainWindow() {
  Destroy();
  if (banner_ != nullptr) ::DeleteObject(banner_);
  if (font_ != nullptr) ::DeleteObject(font_);
}

HWND MainWindow::Widget(Control control) const {
  const auto found = widgets_.find(control);
  return found == widgets_.end() ? nullptr : found->second;
}

UINT_PTR MainWindow::TimerId(Control control) const {
  const auto found = timers_.find(control);
  return found == timers_.end() ? 0 : found->second;
}

void MainWindow::Destroy() {
  if (window_ != nullptr) {
    HWND window = std::exchange(window_, nullptr);
    ::DestroyWindow(window);
  }
}

void MainWindow::CreateControl(const ControlTemplate& item, HWND parent, POINT offset) {
  const int id = kFirstId + static_cast<int>(item.control);
  const std::wstring text = WideFromUtf8(item.text);
  HWND widget = nullptr;
  switch (item.kind) {
    case ControlKind::Timer:
      // A timer is no window: the main window receives its ticks under this number.
      timers_[item.control] = static_cast<UINT_PTR>(id);
      commandIds_[id] = item.control;
      return;
    case ControlKind::EditBox:
      // A long text scrolls to follow the caret; the result box breaks lines at words and
      // shows no scroll bars.
      widget = CreateChild(
          WC_EDITW, text,
          WS_TABSTOP | (item.multiLine ? ES_MULTILINE | ES_AUTOVSCROLL : ES_AUTOHSCROLL),
          WS_EX_CLIENTEDGE, parent, item, offset, id);
      break;
    case ControlKind::Button:
      widget =
          CreateChild(WC_BUTTONW, text, WS_TABSTOP | BS_PUSHBUTTON, 0, parent, item, offset, id);
      break;
    case ControlKind::Label:
    case ControlKind::TransLabel:
      // The progress text's lines each stay one line, so that size, percentage and speed
      // always show; other labels go on in a new line, as static texts do.
      widget = CreateChild(
          WC_STATICW, text,
          SS_NOPREFIX | (item.control == Control::透明标签1 ? SS_LEFTNOWORDWRAP : SS_LEFT), 0,
          parent, item, offset, id);
      break;
    case ControlKind::PicBox: {
      const bool large = WantsDoubleSizeBanner(item.width, item.height);
      banner_ =
          BitmapOf(DecodePicture(large ? BannerJpeg2x() : BannerJpeg(), item.width, item.height));
      widget = CreateChild(WC_STATICW, L"", SS_BITMAP | SS_NOTIFY | SS_REALSIZECONTROL, 0, parent,
                           item, offset, id);
      ::SendMessageW(widget, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(banner_));
      // Setting a picture may have resized the box to the picture's size.
      ::MoveWindow(widget, item.left - offset.x, item.top - offset.y, item.width, item.height,
                   FALSE);
      break;
    }
    case ControlKind::ProcessBar:
      widget = CreateChild(PROGRESS_CLASSW, L"", PBS_SMOOTH, 0, parent, item, offset, id);
      ::SendMessageW(widget, PBM_SETRANGE32, 0, 100);
      break;
    case ControlKind::HyperLinker:
      widget = CreateChild(WC_LINK, LinkMarkup(item.text), WS_TABSTOP, 0, parent, item, offset, id);
      break;
    case ControlKind::HtmlViewer: {
      // No web control can be hosted here (that takes an OLE container, and Wine's needs a
      // browser engine installed): the about page is a link to its address, which the
      // desktop's browser opens.
      const std::wstring address = WideFromUtf8(item.text);
      widget = CreateChild(
          WC_LINK,
          WideFromUtf8("关于作者：") + L"<a href=\"" + address + L"\">" + address + L"</a>",
          WS_TABSTOP, 0, parent, item, offset, id);
      linkTargets_[widget] = address;
      break;
    }
    case ControlKind::ComboBox: {
      // A drop-down list: the template's height is the closed box; the list opens below it.
      ControlTemplate dropped = item;
      dropped.height = item.height * (kMostConnections - kFewestConnections + 2);
      widget = CreateChild(WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, parent,
                           dropped, offset, id);
      for (int number = kFewestConnections; number <= kMostConnections; ++number) {
        ::SendMessageW(widget, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(std::to_wstring(number).c_str()));
      }
      ::SendMessageW(widget, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(text.c_str()));
      ::SendMessageW(widget, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
      // The closed box's height follows its font.
      ::SendMessageW(widget, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                     item.height - kComboBorders);
      break;
    }
    case ControlKind::Tab:
      return;
  }
  ::SendMessageW(widget, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  widgets_[item.control] = widget;
  commandIds_[id] = item.control;
}

void MainWindow::FitCaptions(const WindowTemplate& layout, const RECT& pageRoom) {
  RECT client{0, 0, 0, 0};
  ::GetClientRect(window_, &client);
  const WindowTemplate fitted = FittedTemplate(
      layout,
      [this](const ControlTemplate& item) { return CaptionNeed(Widget(item.control), item); },
      [&](int page) {
        const RECT& room = page == kWindowPage ? client : pageRoom;
        return Area{room.left, room.top, room.right, room.bottom};
      });
  for (std::size_t index = 0; index < layout.controls.size(); ++index) {
    const ControlTemplate& box = fitted.controls[index];
    const ControlTemplate& was = layout.controls[index];
    HWND widget = Widget(box.control);
    if (widget == nullptr || (box.left == was.left && box.top == was.top &&
                              box.width == was.width && box.height == was.height)) {
      continue;
    }
    const POINT offset = box.page == kWindowPage ? POINT{0, 0} : POINT{pageRoom.left, pageRoom.top};
    int height = box.height;
    if (box.kind == ControlKind::ComboBox) {
      ::SendMessageW(widget, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), box.height - kComboBorders);
      height = box.height * (kMostConnections - kFewestConnections + 2);
    }
    ::MoveWindow(widget, box.left - offset.x, box.top - offset.y, box.width, height, FALSE);
  }
}

void MainWindow::ShowPage(int page) {
  for (std::size_t index = 0; index < pages_.size(); ++index) {
    ::ShowWindow(pages_[index], static_cast<int>(index) == page ? SW_SHOW : SW_HIDE);
  }
}

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || message == WM_NCDESTROY) {
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  return self->Handle(window, message, wParam, lParam);
}

LRESULT MainWindow::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      const auto found = commandIds_.find(LOWORD(wParam));
      const WORD code = HIWORD(wParam);
      if (found != commandIds_.end() && (code == BN_CLICKED || code == STN_CLICKED)) {
        handlers_.Run(found->second);
      }
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->hwndFrom == tabControl_ && header->code == TCN_SELCHANGE) {
        ShowPage(static_cast<int>(::SendMessageW(tabControl_, TCM_GETCURSEL, 0, 0)));
      } else if (header->code == NM_CLICK || header->code == NM_RETURN) {
        const auto target = linkTargets_.find(header->hwndFrom);
        if (target != linkTargets_.end()) {
          ::ShellExecuteW(nullptr, L"open", target->second.c_str(), nullptr, nullptr,
                          SW_SHOWNORMAL);
        } else {
          const auto found = commandIds_.find(static_cast<int>(header->idFrom));
          if (found != commandIds_.end()) handlers_.Run(found->second);
        }
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      // Labels on the pages take the page's colour; the banner and window labels keep theirs.
      HWND control = reinterpret_cast<HWND>(lParam);
      if (::GetParent(control) == window) break;
      HDC dc = reinterpret_cast<HDC>(wParam);
      ::SetBkColor(dc, pageColour_);
      return reinterpret_cast<LRESULT>(pageBrush_);
    }
    case WM_TIMER: {
      const auto found = commandIds_.find(static_cast<int>(wParam));
      if (found != commandIds_.end()) handlers_.Run(found->second);
      return 0;
    }
    case WM_CLOSE:
      if (!handlers_.closeRequested || handlers_.closeRequested()) Destroy();
      return 0;
    case WM_DESTROY:
      window_ = nullptr;
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace quorvane
