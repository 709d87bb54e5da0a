/*
 * Starts the toolkit with GDK_GL set to "disable", unless the user set that variable, and then
 * removes it.
 */
#include "gui/toolkit_start.h"

#include <wx/init.h>

#include <cstdlib>

namespace quorvane {

bool StartToolkit(int& argc, char** argv) {
  const bool glSetHere = std::getenv("GDK_GL") == nullptr && ::setenv("GDK_GL", "disable", 0) == 0;
  const bool started = wxEntryStart(argc, argv);
  if (glSetHere) {
    ::unsetenv("GDK_GL");
  }
  return started;
}

}  // namespace quorvane
