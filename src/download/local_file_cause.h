#pragma once

#include "text/local_path.h"
#include "vocabulary/outcome_code.h"

namespace quorvane {

// Why the system refused to open `path` for appending, as one of the causes the user is told in
// our own words (kFileInUse, kFolderIsFile, kAccessDenied), or kCannotOpen when the system's own
// words must say it. `systemError` is errno, or GetLastError on Windows; 0 is kCannotOpen.
[[nodiscard]] OutcomeCode LocalFileCause(int systemError, const LocalPath& path);

}  // namespace quorvane
