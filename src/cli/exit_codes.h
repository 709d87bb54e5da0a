#pragma once

#include "download/outcome.h"

namespace quorvane {

// One exit code per class of cause, so that a script can tell whether trying again, fixing the
// folder or asking the server's owner is what helps.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
// The local file cannot be opened, written or created, is a link that is refused, or is a file
// already there that is not the start of the download.
inline constexpr int kExitLocalFile = 3;
// No server answered: no name, no connection, no secure connection, a time-out, a broken reply.
inline constexpr int kExitNetwork = 4;
// A server answered but refused: an HTTP error status, no byte ranges, a redirect from https to
// http.
inline constexpr int kExitServerRefused = 5;
// The bytes are not provably the file: a length or total that does not fit, an MD5 that differs.
inline constexpr int kExitIntegrity = 6;
// What a shell reports for a program ended by Ctrl-C (128 + SIGINT).
inline constexpr int kExitInterrupted = 130;

// The exit code of a download that ended with `code`. The command line aborts a transfer only
// for Ctrl-C, so an abort is an interruption.
[[nodiscard]] int ExitCodeFor(OutcomeCode code);

}  // namespace quorvane
