#include "download/target_file.h"

namespace quorvane {

Outcome OpenTargetFile(AppendFile& file, const LocalPath& path, TargetLinks links) {
  switch (file.Open(path, links)) {
    case AppendFile::OpenResult::kOpened:
      return {};
    case AppendFile::OpenResult::kSymbolicLink:
      return MakeOutcome(OutcomeCode::kSymbolicLink);
    case AppendFile::OpenResult::kFailed:
      break;
  }
  Outcome failed = MakeOutcome(OutcomeCode::kCannotOpen);
  failed.systemReason = file.failureReason();
  return failed;
}

void CloseTargetFile(AppendFile& file, const Outcome& outcome) {
  // The code, not the text: a server's reason phrase can read like any text of ours.
  if (outcome.code == OutcomeCode::kComplete) {
    file.Close();
  } else {
    file.CloseRemovingIfUnused();
  }
}

}  // namespace quorvane
