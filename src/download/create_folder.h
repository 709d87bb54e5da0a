#pragma once

#include "text/local_path.h"

namespace quorvane {

// Creates `folder` when nothing is there under its name. One level only; a folder that cannot
// be made shows up as a file that cannot be opened.
void CreateFolderWhenMissing(const LocalPath& folder);

}  // namespace quorvane
