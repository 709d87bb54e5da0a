// The module that holds the web engine; the program loads it when the about page first shows.
#include <gtk/gtk.h>
#include <wx/webview.h>

#include <type_traits>

#include "gui/web_viewer.h"

namespace {
// What a page that cannot load shows, in place of the web engine's own error page: a short
// note and the address as a link that tries again.
wxString UnreachablePage(const wxString& address) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" +
         wxString::FromUTF8("关于作者") +
         "</title></head><body style=\"font-family: sans-serif; font-size: 10pt\"><p>" +
         wxString::FromUTF8("页面暂时无法打开，请稍后再试：") + "</p><p><a href=\"" + address +
         "\">" + address + "</a></p></body></html>";
}
}  // namespace

extern "C" __attribute__((visibility("default"))) wxWindow* quorvane_new_web_viewer(
    wxWindow* parent, const wxString& address, const wxPoint& position, const wxSize& size) {
  if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) {
    return nullptr;
  }
  wxWebView* view = wxWebView::New(parent, wxID_ANY, address, position, size);
  auto* engine = static_cast<GObject*>(view->GetNativeBackend());
  g_object_set_data_full(engine, "quorvane-address", g_strdup(address.utf8_str()), g_free);
  // The engine draws its error page unless a handler of its failure signal says it has dealt
  // with the failure.
  g_signal_connect(engine, "load-failed",
                   G_CALLBACK(+[](GObject* failed, int /*event*/, gchar* /*uri*/, GError* /*error*/,
                                  gpointer viewer) -> gboolean {
                     const auto* page =
                         static_cast<const char*>(g_object_get_data(failed, "quorvane-address"));
                     static_cast<wxWebView*>(viewer)->SetPage(
                         UnreachablePage(wxString::FromUTF8(page)), wxString());
                     return TRUE;
                   }),
                   view);
  return view;
}

// The loader names the function by its type; this checks that the two agree.
static_assert(std::is_same_v<decltype(&quorvane_new_web_viewer), quorvane::NewWebViewerFunction>);
