#pragma once

#include <wx/window.h>

namespace quorvane {

// The about page's web view, made by a module of its own: the web engine's libraries would
// cost the program about 35 MiB of memory from its start, and most runs never show that page.
// nullptr when the module or the web engine is missing.
wxWindow* NewWebViewer(wxWindow* parent, const wxString& address, const wxPoint& position,
                       const wxSize& size);

// The module's one entry point, looked up by this name.
using NewWebViewerFunction = wxWindow* (*)(wxWindow* parent, const wxString& address,
                                           const wxPoint& position, const wxSize& size);
inline constexpr const char* kNewWebViewerSymbol = "quorvane_new_web_viewer";

}  // namespace quorvane
