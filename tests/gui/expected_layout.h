#pragma once

#include <cstdlib>
#include <string>

#include "app/window_template.h"

namespace quorvane {

// How much a desktop setting of the environment (GDK_DPI_SCALE for larger text, GDK_SCALE for
// screen pixels to one of the window's) enlarges the window: 1 where it is not set.
inline double EnvironmentScale(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? 1.0 : std::stod(value);
}

// The main window's layout as it should be drawn here: the template, grown with the text.
inline WindowTemplate ExpectedLayout(const std::string& downloadFolder) {
  return ScaledTemplate(MainWindowTemplate(downloadFolder), EnvironmentScale("GDK_DPI_SCALE"));
}

}  // namespace quorvane
