#pragma once

#include "text/text.h"

namespace quorvane {

// Creates `folder` (code page 936) when nothing is there under its name. One level only; a
// folder that cannot be made shows up as a file that cannot be opened.
void CreateFolderWhenMissing(const Text& folder);

}  // namespace quorvane
