#include "download/local_file_cause.h"

#include <cerrno>

namespace quorvane {

OutcomeCode LocalFileCause(int systemError, const LocalPath& /*path*/) {
  switch (systemError) {
    // The exclusive lock another download holds.
    case EWOULDBLOCK:
      return OutcomeCode::kFileInUse;
    // A part of the path before the name is not a folder.
    case ENOTDIR:
      return OutcomeCode::kFolderIsFile;
    case EACCES:
    case EPERM:
      return OutcomeCode::kAccessDenied;
    default:
      return OutcomeCode::kCannotOpen;
  }
}

}  // namespace quorvane
