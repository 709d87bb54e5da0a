/*
 * Opens and closes the local file of a transfer and turns a failed open into an outcome. The
 * outcome a transfer ends with later decides how its file is closed.
 */
#include "download/target_file.h"

#include "download/local_file_cause.h"
#include "text/code_page.h"

namespace quorvane {

Outcome LocalFileOutcome(OutcomeCode code, const LocalPath& path) {
  Outcome outcome = MakeOutcome(code);
  outcome.text = Concat(outcome.text, Cp936FromUtf8(path.utf8));
  return outcome;
}

Outcome OpenTargetFile(AppendFile& file, const LocalPath& path, TargetLinks links) {
  switch (file.Open(path, links)) {
    case AppendFile::OpenResult::kOpened:
      return {};
    case AppendFile::OpenResult::kSymbolicLink:
      return MakeOutcome(OutcomeCode::kSymbolicLink);
    case AppendFile::OpenResult::kFailed:
      break;
  }
  const OutcomeCode cause = LocalFileCause(file.failureError(), path);
  // kCannotOpen here means that no closer cause was found, so the system's own reason goes along
  // instead of the path.
  if (cause != OutcomeCode::kCannotOpen) {
    return LocalFileOutcome(cause, path);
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
    // Stopped and failed transfers come here too; the file goes only if unused.
    file.CloseRemovingIfUnused();
  }
}

}  // namespace quorvane
