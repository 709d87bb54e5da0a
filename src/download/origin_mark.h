#pragma once

#include "download/append_file.h"
#include "download/origin_text.h"
#include "text/local_path.h"

namespace quorvane {

// Marks the finished file `path` with where it came from, the way the system's browsers do, so
// that the desktop can tell the user (and Windows treats it as from the internet). A file system
// that takes no such mark leaves the file unmarked; the download never fails for it.
void MarkOrigin(const LocalPath& path, TargetLinks links, const OriginUrls& urls);

}  // namespace quorvane
