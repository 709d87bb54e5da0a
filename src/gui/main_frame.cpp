#include "gui/main_frame.h"

#include <gtk/gtk.h>
#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/generic/statbmpg.h>
#include <wx/hyperlink.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "app/banner_picture.h"
#include "app/fitted_layout.h"
#include "app/user_settings.h"
#include "gui/jpeg_picture.h"
#include "gui/resources.h"
#include "gui/web_viewer.h"

namespace quorvane {
namespace {

constexpr long kFixedBorder = wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxSYSTEM_MENU;

wxString FromUtf8(const std::string& text) {
  return wxString::FromUTF8(text.c_str());
}

// One pixel of the picture for every pixel of the screen that the box covers: `deviceScale`
// screen pixels make one of the window's.
wxBitmap BannerBitmap(const wxSize& size, double deviceScale) {
  const int width = static_cast<int>(std::lround(size.GetWidth() * deviceScale));
  const int height = static_cast<int>(std::lround(size.GetHeight() * deviceScale));
  const RgbPicture picture =
      DecodeJpeg(WantsDoubleSizeBanner(width, height) ? BannerJpeg2x() : BannerJpeg());
  if (picture.rgb.empty()) {
    return wxBitmap();
  }
  // The image borrows the decoded pixels; scaling makes the copy that the bitmap keeps.
  wxImage image(picture.width, picture.height, const_cast<unsigned char*>(picture.rgb.data()),
                /*static_data=*/true);
  return wxBitmap(image.Scale(width, height, wxIMAGE_QUALITY_HIGH), -1, deviceScale);
}

// The emblem at the sizes desktops show a window's icon at, drawn from the same picture as the
// installed icons, so that the window carries it wherever the program runs from.
wxIconBundle ProgramIcons() {
  const std::string_view svg = EmblemSvg();
  const wxBitmapBundle emblem = wxBitmapBundle::FromSVG(reinterpret_cast<const wxByte*>(svg.data()),
                                                        svg.size(), wxSize(256, 256));
  wxIconBundle icons;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    icons.AddIcon(emblem.GetIcon(wxSize(size, size)));
  }
  return icons;
}

// The result box shows no scroll bars, yet its text still scrolls to follow the caret. Its
// text keeps off the box's edges by margins, which are painted as the text scrolls.
void PrepareResultBox(wxTextCtrl* box) {
  GtkWidget* scrolled = static_cast<GtkWidget*>(box->GetHandle());
  if (!GTK_IS_SCROLLED_WINDOW(scrolled)) {
    return;
  }
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                 GTK_POLICY_EXTERNAL);
  GtkWidget* view = gtk_bin_get_child(GTK_BIN(scrolled));
  if (GTK_IS_TEXT_VIEW(view)) {
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), 4);
    gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view), 4);
    gtk_text_view_set_top_margin(GTK_TEXT_VIEW(view), 1);
    gtk_text_view_set_bottom_margin(GTK_TEXT_VIEW(view), 1);
  }
}

// A "&" in a link's label would otherwise mark a mnemonic.
wxString LiteralLabel(const std::string& text) {
  wxString label = FromUtf8(text);
  label.Replace("&", "&&");
  return label;
}

wxPoint Position(const ControlTemplate& item) {
  return {item.left, item.top};
}

wxSize Size(const ControlTemplate& item) {
  return {item.width, item.height};
}

// The widget of one kind of control; `onEvent` is empty for a control whose events the
// program leaves alone.
using CreateWidget = wxWindow* (*)(wxWindow* parent, const ControlTemplate& item,
                                   const std::function<void()>& onEvent);

wxWindow* CreateEditBox(wxWindow* parent, const ControlTemplate& item,
                        const std::function<void()>& /*onEvent*/) {
  auto* box = new wxTextCtrl(parent, wxID_ANY, FromUtf8(item.text), Position(item), Size(item),
                             // Lines break at words, and inside a word longer than the box (a
                             // long address).
                             item.multiLine ? wxTE_MULTILINE | wxTE_BESTWRAP : 0);
  if (item.multiLine) {
    PrepareResultBox(box);
  }
  return box;
}

wxWindow* CreateButton(wxWindow* parent, const ControlTemplate& item,
                       const std::function<void()>& onEvent) {
  auto* button = new wxButton(parent, wxID_ANY, FromUtf8(item.text), Position(item), Size(item));
  if (onEvent) {
    button->Bind(wxEVT_BUTTON, [onEvent](wxCommandEvent&) { onEvent(); });
  }
  return button;
}

wxWindow* CreateLabel(wxWindow* parent, const ControlTemplate& item,
                      const std::function<void()>& /*onEvent*/) {
  auto* label = new wxStaticText(parent, wxID_ANY, wxString(), Position(item), Size(item),
                                 wxST_NO_AUTORESIZE);
  label->SetLabelText(FromUtf8(item.text));
  GtkLabel* gtkLabel = GTK_LABEL(label->GetHandle());
  if (item.control == Control::透明标签1) {
    // The progress text's lines each stay one line, a long path shortened in its middle,
    // so that size, percentage and speed always show.
    gtk_label_set_ellipsize(gtkLabel, PANGO_ELLIPSIZE_MIDDLE);
  } else {
    // Like the desktop's static texts, a text longer than its box goes on in a new line.
    gtk_label_set_line_wrap(gtkLabel, TRUE);
    gtk_label_set_line_wrap_mode(gtkLabel, PANGO_WRAP_WORD_CHAR);
  }
  return label;
}

wxWindow* CreateComboBox(wxWindow* parent, const ControlTemplate& item,
                         const std::function<void()>& /*onEvent*/) {
  wxArrayString numbers;
  for (int number = kFewestConnections; number <= kMostConnections; ++number) {
    numbers.Add(wxString::Format("%d", number));
  }
  auto* choice = new wxChoice(parent, wxID_ANY, Position(item), Size(item), numbers);
  choice->SetStringSelection(FromUtf8(item.text));
  return choice;
}

wxWindow* CreatePicture(wxWindow* parent, const ControlTemplate& item,
                        const std::function<void()>& onEvent) {
  auto* picture = new wxGenericStaticBitmap(
      parent, wxID_ANY, BannerBitmap(Size(item), parent->GetContentScaleFactor()), Position(item),
      Size(item));
  if (onEvent) {
    picture->Bind(wxEVT_LEFT_DOWN, [onEvent](wxMouseEvent&) { onEvent(); });
  }
  return picture;
}

wxWindow* CreateProgressBar(wxWindow* parent, const ControlTemplate& item,
                            const std::function<void()>& /*onEvent*/) {
  auto* bar =
      new wxGauge(parent, wxID_ANY, 100, Position(item), Size(item), wxGA_HORIZONTAL | wxGA_SMOOTH);
  bar->SetValue(0);
  return bar;
}

wxWindow* CreateLink(wxWindow* parent, const ControlTemplate& item,
                     const std::function<void()>& onEvent) {
  auto* link = new wxHyperlinkCtrl(parent, wxID_ANY, LiteralLabel(item.text), FromUtf8(item.target),
                                   Position(item), Size(item), wxHL_ALIGN_LEFT | wxNO_BORDER);
  if (onEvent) {
    link->Bind(wxEVT_HYPERLINK, [onEvent](wxHyperlinkEvent&) { onEvent(); });
  }
  return link;
}

wxWindow* CreateBrowser(wxWindow* parent, const ControlTemplate& item,
                        const std::function<void()>& /*onEvent*/) {
  // The web engine would cost the program more memory than everything else together: a blank
  // panel holds the place until the page is first shown (MainFrame::ShowViewer).
  return new wxPanel(parent, wxID_ANY, Position(item), Size(item));
}

// The tab control, made first as the parent of the pages, and the timers, which are no
// widgets, are made by the window itself.
constexpr std::pair<ControlKind, CreateWidget> kWidgetCreators[] = {
    {ControlKind::EditBox, CreateEditBox},   {ControlKind::Button, CreateButton},
    {ControlKind::Label, CreateLabel},       {ControlKind::TransLabel, CreateLabel},
    {ControlKind::PicBox, CreatePicture},    {ControlKind::ProcessBar, CreateProgressBar},
    {ControlKind::HyperLinker, CreateLink},  {ControlKind::HtmlViewer, CreateBrowser},
    {ControlKind::ComboBox, CreateComboBox},
};

CreateWidget WidgetCreator(ControlKind kind) {
  return std::ranges::find(kWidgetCreators, kind, &std::pair<ControlKind, CreateWidget>::first)
      ->second;
}

// The room the caption of a control of the template takes: the widget's natural size, which
// holds its text on one line in the font the skin and the desktop give it, with its padding
// and borders.
std::optional<TextNeed> CaptionNeed(wxWindow* widget, const ControlTemplate& item) {
  if (widget == nullptr || item.text.empty()) {
    return std::nullopt;
  }
  TextNeed need;
  switch (item.kind) {
    case ControlKind::Button:
      need.across = TextAnchor::Middle;
      need.down = TextAnchor::Middle;
      break;
    case ControlKind::Label:
    case ControlKind::TransLabel:
    case ControlKind::HyperLinker:
    case ControlKind::ComboBox:
      break;
    default:
      return std::nullopt;
  }
  GtkRequisition natural;
  gtk_widget_get_preferred_size(static_cast<GtkWidget*>(widget->GetHandle()), nullptr, &natural);
  need.width = natural.width;
  need.height = natural.height;
  return need;
}

}  // namespace

double TextScale() {
  GdkScreen* screen = gdk_screen_get_default();
  // GDK gives -1 where the desktop sets no font resolution.
  return TextScaleFor(screen == nullptr ? -1.0 : gdk_screen_get_resolution(screen));
}

MainFrame::MainFrame(const WindowTemplate& unscaled, MainWindowHandlers handlers)
    : wxFrame(nullptr, wxID_ANY, FromUtf8(unscaled.title), wxDefaultPosition, wxDefaultSize,
              kFixedBorder),
      handlers_(std::move(handlers)),
      layout_(ScaledTemplate(unscaled, TextScale())) {
  SetIcons(ProgramIcons());
  const WindowTemplate& layout = layout_;
  auto* client = new wxPanel(this);
  for (const ControlTemplate& item : layout.controls) {
    if (item.kind == ControlKind::Tab) {
      notebook_ = new wxNotebook(client, wxID_ANY, wxPoint(item.left, item.top),
                                 wxSize(item.width, item.height));
      notebook_->SetName(FromUtf8(item.name));
      widgets_[item.control] = notebook_;
      for (const char* title : layout.pageTitles) {
        notebook_->AddPage(new wxPanel(notebook_), FromUtf8(title));
      }
      notebook_->SetSelection(0);
    }
  }
  for (const ControlTemplate& item : layout.controls) {
    if (item.kind != ControlKind::Tab) {
      CreateControl(item);
    }
  }
  // Page controls are placed relative to the tab control, its tab strip included; where the
  // pages start inside it is known once the toolkit has laid the tab control out, which it
  // does before the window first shows.
  g_signal_connect_after(notebook_->GetHandle(), "size-allocate",
                         G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer frame) {
                           static_cast<MainFrame*>(frame)->PlacePageControls();
                         }),
                         this);
  SetSize(layout.outerWidth, layout.outerHeight);
  Centre(wxBOTH);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    if (!handlers_.closeRequested || handlers_.closeRequested()) {
      event.Skip();
    } else {
      event.Veto();
    }
  });
}

wxWindow* MainFrame::Widget(Control control) const {
  const auto found = widgets_.find(control);
  return found == widgets_.end() ? nullptr : found->second;
}

wxTimer* MainFrame::Timer(Control control) const {
  const auto found = timers_.find(control);
  return found == timers_.end() ? nullptr : found->second.get();
}

void MainFrame::CreateControl(const ControlTemplate& item) {
  std::function<void()> onEvent = HandlerOf(item.control);
  if (item.kind == ControlKind::Timer) {
    // A timer is no widget: the window owns it and receives its ticks.
    auto timer = std::make_unique<wxTimer>(this);
    if (onEvent) {
      Bind(
          wxEVT_TIMER, [onEvent](wxTimerEvent&) { onEvent(); }, timer->GetId());
    }
    timers_[item.control] = std::move(timer);
    return;
  }
  wxWindow* parent =
      item.page == kWindowPage ? notebook_->GetParent() : notebook_->GetPage(item.page);
  wxWindow* widget = WidgetCreator(item.kind)(parent, item, onEvent);
  Name(widget, item);
  widgets_[item.control] = widget;
  if (item.kind == ControlKind::HtmlViewer && dynamic_cast<wxPanel*>(widget) != nullptr) {
    notebook_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this, item](wxBookCtrlEvent& event) {
      event.Skip();
      if (event.GetSelection() == item.page) {
        ShowViewer(item);
      }
    });
  }
}

void MainFrame::Name(wxWindow* widget, const ControlTemplate& item) {
  widget->SetName(FromUtf8(item.name));
  // The skin may style a control by its name.
  gtk_widget_set_name(static_cast<GtkWidget*>(widget->GetHandle()), item.name);
}

void MainFrame::ShowViewer(const ControlTemplate& item) {
  wxWindow* placeholder = widgets_[item.control];
  if (dynamic_cast<wxPanel*>(placeholder) == nullptr) {
    return;
  }
  wxWindow* viewer = NewWebViewer(placeholder->GetParent(), FromUtf8(item.text),
                                  placeholder->GetPosition(), placeholder->GetSize());
  if (viewer == nullptr) {
    // Without a web engine the page's address is shown as text instead.
    auto* note = new wxStaticText(placeholder->GetParent(), wxID_ANY, wxString(),
                                  placeholder->GetPosition(), placeholder->GetSize());
    note->SetLabelText(FromUtf8(item.text));
    viewer = note;
  }
  Name(viewer, item);
  widgets_[item.control] = viewer;
  placeholder->Destroy();
}

std::function<void()> MainFrame::HandlerOf(Control control) {
  if (!MainWindowHandlers::Handles(control)) {
    return {};
  }
  return [this, control] { handlers_.Run(control); };
}

void MainFrame::PlacePageControls() {
  // Every page starts where the current one does; a hidden page has no place of its own yet.
  GtkAllocation tabControl;
  GtkAllocation page;
  gtk_widget_get_allocation(static_cast<GtkWidget*>(notebook_->GetHandle()), &tabControl);
  gtk_widget_get_allocation(static_cast<GtkWidget*>(notebook_->GetCurrentPage()->GetHandle()),
                            &page);
  const wxPoint offset(page.x - tabControl.x, page.y - tabControl.y);
  if (page.width <= 1 || offset == placedAt_) {
    return;
  }
  placedAt_ = offset;
  const Area pageRoom{offset.x, offset.y, offset.x + page.width, offset.y + page.height};
  const wxSize client = notebook_->GetParent()->GetClientSize();
  const WindowTemplate fitted = FittedTemplate(
      layout_,
      [this](const ControlTemplate& item) { return CaptionNeed(Widget(item.control), item); },
      [&](int index) {
        return index == kWindowPage ? Area{0, 0, client.x, client.y} : pageRoom;
      });
  for (const ControlTemplate& item : fitted.controls) {
    if (item.page != kWindowPage && item.kind != ControlKind::Timer) {
      Widget(item.control)
          ->SetSize(item.left - offset.x, item.top - offset.y, item.width, item.height);
    }
  }
}

}  // namespace quorvane
