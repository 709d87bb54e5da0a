#pragma once

#include "download/append_file.h"
#include "download/outcome.h"
#include "text/local_path.h"

namespace quorvane {

// A cause about the local file in our own words, its text naming the file.
[[nodiscard]] Outcome LocalFileOutcome(OutcomeCode code, const LocalPath& path);
// Opens the file a transfer appends to; kNone when it is open, otherwise why it cannot be: a
// cause of our own words where there is one, else kCannotOpen with the system's.
[[nodiscard]] Outcome OpenTargetFile(AppendFile& file, const LocalPath& path, TargetLinks links);
// Closes it after the transfer: a file this transfer created and got nothing for goes again; a
// complete one stays, even empty, since the server said the remote file is empty too.
void CloseTargetFile(AppendFile& file, const Outcome& outcome);

}  // namespace quorvane
