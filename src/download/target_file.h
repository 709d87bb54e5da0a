#pragma once

#include "download/append_file.h"
#include "download/outcome.h"
#include "text/local_path.h"

namespace quorvane {

// Opens the file a transfer appends to; kNone when it is open, otherwise why it cannot be.
[[nodiscard]] Outcome OpenTargetFile(AppendFile& file, const LocalPath& path, TargetLinks links);
// Closes it after the transfer: a file this transfer created and got nothing for goes again; a
// complete one stays, even empty, since the server said the remote file is empty too.
void CloseTargetFile(AppendFile& file, const Outcome& outcome);

}  // namespace quorvane
