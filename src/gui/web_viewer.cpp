#include "gui/web_viewer.h"

#include <wx/dynlib.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

namespace quorvane {
namespace {
NewWebViewerFunction LoadModule() {
  // The module lies where the installation puts it, relative to the program, so that a build
  // tree and an unpacked package find their own.
  const wxString path =
      wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(wxPATH_GET_SEPARATOR) +
      WEB_VIEWER_FOLDER "/" WEB_VIEWER_FILE;
  const wxLogNull quiet;  // a missing module is no error to show the user
  // Never unloaded, and reachable from here: the web engine's threads outlive any view.
  static auto* const module = new wxDynamicLibrary(path);
  return module->IsLoaded()
             ? reinterpret_cast<NewWebViewerFunction>(module->GetSymbol(kNewWebViewerSymbol))
             : nullptr;
}
}  // namespace

wxWindow* NewWebViewer(wxWindow* parent, const wxString& address, const wxPoint& position,
                       const wxSize& size) {
  static const NewWebViewerFunction make = LoadModule();
  return make == nullptr ? nullptr : make(parent, address, position, size);
}

}  // namespace quorvane
