#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/generic/statbmpg.h>
#include <wx/hyperlink.h>
#include <wx/init.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/webview.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "app/deploy_skin.h"
#include "app/window_template.h"
#include "expected_layout.h"
#include "gui/gtk_skin_engine.h"
#include "gui/jpeg_picture.h"
#include "gui/main_frame.h"
#include "gui/resources.h"
#include "gui/toolkit_start.h"
#include "gui/wx_clipboard.h"
#include "gui/wx_window_operations.h"
#include "support/whole_file.h"
#include "text/code_page.h"
#include "x_server.h"

namespace quorvane {
namespace {

using test::XServer;

const std::string kDownloadFolder = "/tmp/下载/Taldrin/";

// One skinned main window on a virtual X server, shared by the tests of this suite.
class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The screen has 1024 × 768 of the window's pixels.
    const int deviceScale = static_cast<int>(EnvironmentScale("GDK_SCALE"));
    server_ = new XServer(1024 * deviceScale, 768 * deviceScale);
    if (!server_->Started()) {
      return;
    }
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    // As the program starts it: with OpenGL, the web view's toolkit would leave the driver's
    // allocations behind for the leak check.
    if (!StartToolkit(argc, argv)) {
      return;
    }
    loop_ = new wxGUIEventLoop;
    wxEventLoopBase::SetActive(loop_);
    skinFolder_ = test::MakeTempFolder("quorvane-skin");
    DeploySkin(skin_, skinFolder_, SkinFile());
    frame_ = new MainFrame(MainWindowTemplate(kDownloadFolder), MainWindowHandlers{});
    frame_->Show();
    Pump(std::chrono::milliseconds(1500));
  }

  static void TearDownTestSuite() {
    if (frame_ != nullptr) {
      frame_->Destroy();
      Pump(std::chrono::milliseconds(200));
      wxEventLoopBase::SetActive(nullptr);
      delete loop_;
      wxEntryCleanup();
    }
    delete server_;
    std::filesystem::remove_all(skinFolder_);
  }

  void SetUp() override {
    if (frame_ == nullptr) {
      GTEST_SKIP() << "no X server could be started: " << server_->Failure();
    }
  }

  // Lets the toolkit lay out, paint and answer the clipboard for a while.
  static void Pump(std::chrono::milliseconds period) {
    const auto end = std::chrono::steady_clock::now() + period;
    while (std::chrono::steady_clock::now() < end) {
      loop_->YieldFor(wxEVT_CATEGORY_ALL);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  static inline XServer* server_ = nullptr;
  static inline wxGUIEventLoop* loop_ = nullptr;
  static inline GtkSkinEngine skin_;
  static inline std::string skinFolder_;
  static inline MainFrame* frame_ = nullptr;
};

bool HasKind(wxWindow* widget, ControlKind kind) {
  switch (kind) {
    case ControlKind::EditBox:
      return dynamic_cast<wxTextCtrl*>(widget) != nullptr;
    case ControlKind::Button:
      return dynamic_cast<wxButton*>(widget) != nullptr;
    case ControlKind::Label:
    case ControlKind::TransLabel:
      return dynamic_cast<wxStaticText*>(widget) != nullptr;
    case ControlKind::PicBox:
      return dynamic_cast<wxGenericStaticBitmap*>(widget) != nullptr;
    case ControlKind::ProcessBar:
      return dynamic_cast<wxGauge*>(widget) != nullptr;
    case ControlKind::Tab:
      return dynamic_cast<wxNotebook*>(widget) != nullptr;
    case ControlKind::HyperLinker:
      return dynamic_cast<wxHyperlinkCtrl*>(widget) != nullptr;
    case ControlKind::HtmlViewer:
      // Without a web engine the page's address is shown as text instead.
      return dynamic_cast<wxWebView*>(widget) != nullptr ||
             dynamic_cast<wxStaticText*>(widget) != nullptr;
    case ControlKind::ComboBox:
      return dynamic_cast<wxChoice*>(widget) != nullptr;
    case ControlKind::Timer:
      return widget == nullptr;
  }
  return false;
}

std::string Utf8(const wxString& text) {
  return std::string(text.utf8_str());
}

std::string ShownText(wxWindow* widget) {
  if (auto* box = dynamic_cast<wxTextCtrl*>(widget)) {
    return Utf8(box->GetValue());
  }
  if (auto* label = dynamic_cast<wxStaticText*>(widget)) {
    return Utf8(label->GetLabelText());
  }
  if (auto* choice = dynamic_cast<wxChoice*>(widget)) {
    return Utf8(choice->GetStringSelection());
  }
  return Utf8(widget->GetLabel());
}

TEST_F(MainWindowTest, WindowIsCentredFixedAndOnItsFirstPage) {
  const WindowTemplate layout = ExpectedLayout(kDownloadFolder);
  EXPECT_EQ(TextScale(), EnvironmentScale("GDK_DPI_SCALE"));
  EXPECT_EQ(Utf8(frame_->GetTitle()), "QuorvaneV1.2 — quorvane.example");
  EXPECT_EQ(frame_->GetSize(), wxSize(layout.outerWidth, layout.outerHeight));
  EXPECT_EQ(frame_->GetScreenPosition(),
            wxPoint((1024 - layout.outerWidth) / 2, (768 - layout.outerHeight) / 2));
  EXPECT_TRUE(frame_->HasFlag(wxMINIMIZE_BOX));
  EXPECT_TRUE(frame_->HasFlag(wxCLOSE_BOX));
  EXPECT_FALSE(frame_->HasFlag(wxMAXIMIZE_BOX));
  EXPECT_FALSE(frame_->HasFlag(wxRESIZE_BORDER));

  auto* notebook = dynamic_cast<wxNotebook*>(frame_->Widget(Control::选择夹1));
  ASSERT_NE(notebook, nullptr);
  ASSERT_EQ(notebook->GetPageCount(), 3u);
  EXPECT_EQ(Utf8(notebook->GetPageText(0)), "解析中心");
  EXPECT_EQ(Utf8(notebook->GetPageText(1)), "下载中心");
  EXPECT_EQ(Utf8(notebook->GetPageText(2)), "关于作者");
  EXPECT_EQ(notebook->GetSelection(), 0);
  // The about page's web engine is started only when its page is shown.
  EXPECT_EQ(dynamic_cast<wxWebView*>(frame_->Widget(Control::超文本浏览框1)), nullptr);
}

// A box on the screen, in the coordinates of the template.
struct Placed {
  const ControlTemplate* item;
  wxRect box;
};

// Whether a control of the template shows a caption that must be whole.
bool HasCaption(const ControlTemplate& item) {
  return !item.text.empty() &&
         (item.kind == ControlKind::Button || item.kind == ControlKind::Label ||
          item.kind == ControlKind::TransLabel || item.kind == ControlKind::HyperLinker ||
          item.kind == ControlKind::ComboBox);
}

// The extent of a label's text on one line, in the font the skin and the desktop give it.
wxSize TextExtent(GtkWidget* label) {
  PangoLayout* layout = gtk_widget_create_pango_layout(label, gtk_label_get_text(GTK_LABEL(label)));
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  return {width, height};
}

wxRect Allocation(GtkWidget* widget) {
  GtkAllocation given;
  gtk_widget_get_allocation(widget, &given);
  return {given.x, given.y, given.width, given.height};
}

// Every control has its kind, page and text, and the skin keeps each widget's smallest size
// within its box. Controls without a caption are where the template puts them; every caption
// is whole in the font the desktop draws it with, its box grown where the template's was too
// small: every label, caption and the footer, at every text size. No box covers another or
// leaves its page, and a box that held its text stays within the template's.
TEST_F(MainWindowTest, EveryControlIsWhereTheTemplatePutsIt) {
  const WindowTemplate layout = ExpectedLayout(kDownloadFolder);
  auto* notebook = dynamic_cast<wxNotebook*>(frame_->Widget(Control::选择夹1));
  ASSERT_NE(notebook, nullptr);
  const wxPoint clientOrigin = notebook->GetParent()->GetScreenPosition();
  for (int page = 2; page >= 0; --page) {
    // A page's controls have a place on the screen only while it is the current one.
    notebook->SetSelection(static_cast<size_t>(page));
    Pump(std::chrono::milliseconds(300));
    const wxRect pageArea(notebook->GetPage(static_cast<size_t>(page))->GetScreenPosition() -
                              notebook->GetScreenPosition(),
                          notebook->GetPage(static_cast<size_t>(page))->GetSize());
    std::vector<Placed> placed;
    for (const ControlTemplate& item : layout.controls) {
      if (item.page != page && !(page == 0 && item.page == kWindowPage)) {
        continue;
      }
      SCOPED_TRACE(item.name);
      wxWindow* widget = frame_->Widget(item.control);
      EXPECT_TRUE(HasKind(widget, item.kind));
      if (item.kind == ControlKind::Timer) {
        ASSERT_NE(frame_->Timer(item.control), nullptr);
        EXPECT_FALSE(frame_->Timer(item.control)->IsRunning());
        continue;
      }
      ASSERT_NE(widget, nullptr);
      const bool onPage = item.page != kWindowPage;
      if (onPage) {
        EXPECT_EQ(widget->GetParent(), notebook->GetPage(static_cast<size_t>(item.page)));
      }
      EXPECT_TRUE(widget->IsShownOnScreen());
      const wxPoint origin = onPage ? notebook->GetScreenPosition() : clientOrigin;
      GtkWidget* native = static_cast<GtkWidget*>(widget->GetHandle());
      const wxRect given(widget->GetScreenPosition() - origin, Allocation(native).GetSize());
      const wxRect templateBox(item.left, item.top, item.width, item.height);
      GtkRequisition smallest;
      GtkRequisition natural;
      gtk_widget_get_preferred_size(native, &smallest, &natural);
      EXPECT_LE(smallest.width, given.width);
      EXPECT_LE(smallest.height, given.height);
      if (onPage) {
        placed.push_back({&item, given});
      }
      if (!HasCaption(item)) {
        EXPECT_EQ(given, templateBox);
      } else {
        EXPECT_TRUE(pageArea.Contains(given));
        EXPECT_LE(natural.width, given.width);
        EXPECT_LE(natural.height, given.height);
        if (natural.width <= item.width && natural.height <= item.height) {
          EXPECT_TRUE(templateBox.Contains(given));
        }
        // The text itself: a label's, or that of the label inside a button or link, within
        // the control's box.
        GtkWidget* label = GTK_IS_BIN(native) ? gtk_bin_get_child(GTK_BIN(native)) : native;
        if (GTK_IS_LABEL(label)) {
          const wxRect labelBox = Allocation(label);
          const wxSize text = TextExtent(label);
          EXPECT_LE(text.x, labelBox.width);
          EXPECT_LE(text.y, labelBox.height);
          EXPECT_TRUE(Allocation(native).Contains(labelBox));
        } else {
          EXPECT_EQ(item.kind, ControlKind::ComboBox);
        }
      }
      if (item.kind == ControlKind::EditBox || item.kind == ControlKind::Button ||
          item.kind == ControlKind::Label || item.kind == ControlKind::TransLabel ||
          item.kind == ControlKind::ComboBox) {
        EXPECT_EQ(ShownText(widget), item.text);
      }
      if (auto* box = dynamic_cast<wxTextCtrl*>(widget)) {
        EXPECT_EQ(box->IsMultiLine(), item.multiLine);
        EXPECT_TRUE(box->IsEditable());
      }
    }
    for (const Placed& a : placed) {
      for (const Placed& b : placed) {
        EXPECT_TRUE(&a == &b || !a.box.Intersects(b.box)) << a.item->name << " " << b.item->name;
      }
    }
  }
  EXPECT_EQ(notebook->GetSelection(), 0);
  auto* link = dynamic_cast<wxHyperlinkCtrl*>(frame_->Widget(Control::超级链接框1));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(Utf8(link->GetLabel()), "反馈&&建议");
  EXPECT_EQ(Utf8(link->GetURL()), "https://quorvane.example/feedback");
  EXPECT_EQ(ShownText(frame_->Widget(Control::编辑框_地址)), "https://pan.baidu.com/s/1qYsAmpL");
  EXPECT_EQ(ShownText(frame_->Widget(Control::编辑框_路径)), kDownloadFolder);
}

// The mean difference of two pictures of the same size, per colour value.
double MeanDifference(const std::vector<unsigned char>& a, const unsigned char* b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
  }
  return a.empty() ? 255.0 : sum / static_cast<double>(a.size());
}

wxImage Picture(std::string_view jpeg, int width, int height) {
  const RgbPicture picture = DecodeJpeg(jpeg);
  wxImage image(picture.width, picture.height);
  std::copy(picture.rgb.begin(), picture.rgb.end(), image.GetData());
  return image.Scale(width, height, wxIMAGE_QUALITY_HIGH);
}

// The banner has a pixel of its own for every pixel of the screen that its box covers: where
// the box is larger than the usual picture (larger text, a screen of two pixels for one), the
// screen shows the double-size picture, not the usual one blown up.
TEST_F(MainWindowTest, BannerIsSharpAtEveryScale) {
  const double deviceScale = frame_->GetContentScaleFactor();
  EXPECT_EQ(deviceScale, EnvironmentScale("GDK_SCALE"));
  auto* banner = dynamic_cast<wxGenericStaticBitmap*>(frame_->Widget(Control::图片框1));
  ASSERT_NE(banner, nullptr);
  ControlTemplate box{};
  for (const ControlTemplate& item : ExpectedLayout(kDownloadFolder).controls) {
    if (item.control == Control::图片框1) {
      box = item;
    }
  }
  const int width = static_cast<int>(std::lround(box.width * deviceScale));
  const int height = static_cast<int>(std::lround(box.height * deviceScale));
  EXPECT_EQ(banner->GetBitmap().GetWidth(), width);
  EXPECT_EQ(banner->GetBitmap().GetHeight(), height);

  const wxPoint origin = banner->GetScreenPosition() * static_cast<int>(deviceScale);
  const std::vector<unsigned char> shown = test::ScreenPixels(origin.x, origin.y, width, height);
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(width * height * 3));
  const wxImage usual = Picture(BannerJpeg(), width, height);
  const wxImage doubled = Picture(BannerJpeg2x(), width, height);
  // The two pictures, brought to the box's size, differ by more than one colour value on
  // average; the screen shows one of them unchanged.
  if (width > 450) {
    EXPECT_LT(MeanDifference(shown, doubled.GetData()), 0.5);
    EXPECT_GT(MeanDifference(shown, usual.GetData()), 1.0);
  } else {
    EXPECT_LT(MeanDifference(shown, usual.GetData()), 0.5);
  }
}

// Once the result box holds more lines than it shows, it scrolls to follow the caret, with no
// dark strip along its left edge.
TEST_F(MainWindowTest, WindowCarriesTheEmblemAtTheUsualIconSizes) {
  const wxIconBundle& icons = frame_->GetIcons();
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    EXPECT_TRUE(icons.GetIcon(wxSize(size, size), wxIconBundle::FALLBACK_NONE).IsOk()) << size;
  }
  // Drawn, not blank: a rounded square, clear in its corners, blue at its top, the white arrow
  // down its middle.
  const wxImage emblem =
      icons.GetIcon(wxSize(48, 48), wxIconBundle::FALLBACK_NONE).ConvertToImage();
  ASSERT_TRUE(emblem.HasAlpha());
  EXPECT_EQ(emblem.GetAlpha(0, 0), 0);
  EXPECT_EQ(emblem.GetAlpha(24, 4), 255);
  EXPECT_GT(emblem.GetBlue(24, 4), emblem.GetRed(24, 4) + 100);
  EXPECT_EQ(emblem.GetRed(24, 28), 255);
  EXPECT_EQ(emblem.GetGreen(24, 28), 255);
  EXPECT_EQ(emblem.GetBlue(24, 28), 255);
}

TEST_F(MainWindowTest, ResultBoxScrollsWithoutAStrip) {
  WxWindowOperations window(*frame_);
  wxWindow* box = frame_->Widget(Control::编辑框_解析);
  ASSERT_NE(box, nullptr);
  window.SetText(Control::编辑框_解析, Text());
  for (int block = 0; block < 12; ++block) {
    window.AppendText(Control::编辑框_解析, Cp936FromUtf8("\r\n文件名称：样例文件.bin\r\n"));
    window.AppendText(Control::编辑框_解析, Cp936FromUtf8("\r\n文件地址：http://127.0.0.1/a\r\n"));
    Pump(std::chrono::milliseconds(30));
  }
  Pump(std::chrono::milliseconds(300));
  const double deviceScale = frame_->GetContentScaleFactor();
  const wxPoint origin = box->GetScreenPosition() * static_cast<int>(deviceScale);
  const wxSize size = box->GetSize() * static_cast<int>(deviceScale);
  const std::vector<unsigned char> face = test::ScreenPixels(origin.x, origin.y, size.x, size.y);
  ASSERT_EQ(face.size(), static_cast<std::size_t>(size.x * size.y * 3));
  // Beside the box's border (a pixel of grey), its left margin of four pixels holds no text:
  // it is white all the way down.
  const int scale = static_cast<int>(deviceScale);
  int dark = 0;
  for (int row = scale; row < size.y - scale; ++row) {
    for (int column = scale; column < 4 * scale; ++column) {
      const unsigned char* pixel = &face[(static_cast<std::size_t>(row) * size.x + column) * 3];
      if (pixel[0] < 128 && pixel[1] < 128 && pixel[2] < 128) {
        ++dark;
      }
    }
  }
  EXPECT_EQ(dark, 0);
  window.SetText(Control::编辑框_解析, Text());
}

// The about page's address never loads here (its host is a reserved name): the page shows a
// short note of ours with the address as a link, never the web engine's error page.
TEST_F(MainWindowTest, AboutPageThatCannotLoadShowsItsAddressAsALink) {
  auto* notebook = dynamic_cast<wxNotebook*>(frame_->Widget(Control::选择夹1));
  ASSERT_NE(notebook, nullptr);
  notebook->SetSelection(2);
  auto* view = dynamic_cast<wxWebView*>(frame_->Widget(Control::超文本浏览框1));
  if (view == nullptr) {
    ASSERT_FALSE(wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
        << "the web engine is here, but its module did not load";
    GTEST_SKIP() << "no web engine";
  }
  for (int i = 0; i < 300 && Utf8(view->GetCurrentTitle()) != "关于作者"; ++i) {
    Pump(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(Utf8(view->GetCurrentTitle()), "关于作者");
  wxString text;
  EXPECT_TRUE(view->RunScript("document.body.innerText", &text));
  EXPECT_EQ(Utf8(text), "页面暂时无法打开，请稍后再试：\n\nhttps://quorvane.example/a/jx.html");
  wxString link;
  EXPECT_TRUE(view->RunScript("document.links.length + ' ' + document.links[0].href", &link));
  EXPECT_EQ(Utf8(link), "1 https://quorvane.example/a/jx.html");
  notebook->SetSelection(0);
}

TEST_F(MainWindowTest, SkinIsAStyleSheetTheToolkitReadsWithoutError) {
  GtkCssProvider* provider = gtk_css_provider_new();
  int errors = 0;
  g_signal_connect(provider, "parsing-error",
                   G_CALLBACK(+[](GtkCssProvider*, GtkCssSection*, GError*, gpointer count) {
                     ++*static_cast<int*>(count);
                   }),
                   &errors);
  const std::string_view skin = SkinFile();
  EXPECT_TRUE(gtk_css_provider_load_from_data(provider, skin.data(),
                                              static_cast<gssize>(skin.size()), nullptr));
  EXPECT_EQ(errors, 0);
  g_object_unref(provider);
}

TEST_F(MainWindowTest, WindowOperationsConvertAndKeepTheControlsRules) {
  WxWindowOperations window(*frame_);
  const Text name = Cp936FromUtf8("样例文件 (1).bin");
  window.SetText(Control::编辑框_名称, name);
  EXPECT_EQ(window.GetText(Control::编辑框_名称), name);
  // A file name keeps every character in UTF-8; as a text it shows what code page 936 can.
  window.SetUnicodeText(Control::编辑框_名称, "한국어 😀.mp4");
  EXPECT_EQ(window.GetUnicodeText(Control::编辑框_名称), "한국어 😀.mp4");
  EXPECT_EQ(window.GetText(Control::编辑框_名称), "??? ?.mp4");

  window.SetText(Control::编辑框_解析, Text());
  window.AppendText(Control::编辑框_解析, Cp936FromUtf8("\r\n文件名称：a\r\n"));
  window.AppendText(Control::编辑框_解析, Cp936FromUtf8("\r\n文件尺寸：1\r\n"));
  EXPECT_EQ(window.GetText(Control::编辑框_解析),
            Cp936FromUtf8("\r\n文件名称：a\r\n\r\n文件尺寸：1\r\n"));

  auto* bar = dynamic_cast<wxGauge*>(frame_->Widget(Control::进度条1));
  ASSERT_NE(bar, nullptr);
  for (const auto& [position, shown] : {std::pair{40, 40}, {100, 100}, {150, 100}, {-5, 0}}) {
    window.SetProgressPosition(Control::进度条1, position);
    EXPECT_EQ(bar->GetValue(), shown) << position;
  }

  // The choice of connections offers 1 to 16 and reads as the number chosen.
  auto* choice = dynamic_cast<wxChoice*>(frame_->Widget(Control::组合框_连接数));
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->GetCount(), 16u);
  EXPECT_EQ(window.GetText(Control::组合框_连接数), Text("1"));
  choice->SetSelection(15);
  EXPECT_EQ(window.GetText(Control::组合框_连接数), Text("16"));
  choice->SetSelection(0);

  wxTimer* timer = frame_->Timer(Control::时钟3);
  window.SetTimerPeriod(Control::时钟3, 1000);
  EXPECT_TRUE(timer->IsRunning());
  EXPECT_EQ(timer->GetInterval(), 1000);
  window.SetTimerPeriod(Control::时钟3, -20);
  EXPECT_FALSE(timer->IsRunning());
}

// The desktop sees UTF-8; inside, texts are code page 936.
TEST_F(MainWindowTest, ClipboardCarriesChineseTextBothWays) {
  WxClipboard clipboard;
  const std::string shared = "分享文件：https://pan.baidu.com/s/1qYsAmpL 提取码：ab12";
  ASSERT_TRUE(clipboard.SetText(Cp936FromUtf8(shared)));
  const std::string folder = test::MakeTempFolder("quorvane-clip");
  const std::string read = folder + "/read";
  test::ChildProcess xclip =
      test::ChildProcess::Start({"xclip", "-selection", "clipboard", "-o"}, read);
  // The program owns the clipboard: it must answer while xclip asks.
  for (int i = 0; i < 500 && xclip.Running(); ++i) {
    Pump(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(test::ReadWholeFile(read), shared);

  const std::string offered = folder + "/offered";
  std::ofstream(offered) << "链接 https://pan.baidu.com/s/test-other-order";
  test::ChildProcess owner = test::ChildProcess::Start(
      {"xclip", "-selection", "clipboard", "-quiet", offered}, folder + "/owner.log");
  // Until xclip has taken the clipboard over, the text read is still our own.
  const Text expected = Cp936FromUtf8("链接 https://pan.baidu.com/s/test-other-order");
  Text taken;
  for (int i = 0; i < 100 && taken != expected; ++i) {
    Pump(std::chrono::milliseconds(50));
    taken = clipboard.GetText();
  }
  EXPECT_EQ(taken, expected);
  owner.Stop();
  std::filesystem::remove_all(folder);
}

// An owner that never answers counts as a clipboard held by another program: the read gives
// up instead of freezing the window.
TEST_F(MainWindowTest, ClipboardReadGivesUpOnAStuckOwner) {
  const std::string folder = test::MakeTempFolder("quorvane-clip");
  std::ofstream(folder + "/offered") << "https://pan.baidu.com/s/1qYsAmpL";
  test::ChildProcess owner = test::ChildProcess::Start(
      {"xclip", "-selection", "clipboard", "-quiet", folder + "/offered"}, folder + "/owner.log");
  WxClipboard clipboard;
  Text taken;
  for (int i = 0; i < 100 && taken.empty(); ++i) {
    Pump(std::chrono::milliseconds(50));
    taken = clipboard.GetText();
  }
  ASSERT_EQ(taken, "https://pan.baidu.com/s/1qYsAmpL");

  owner.Signal(SIGSTOP);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(clipboard.GetText(), Text());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  owner.Signal(SIGCONT);
  owner.Stop();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quorvane
