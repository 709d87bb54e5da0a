#pragma once

#include "download/outcome.h"

namespace quorvane {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
// The download is complete, but its MD5 differs from the one the resolving service stated.
inline constexpr int kExitIntegrity = 6;
// What a shell reports for a program ended by Ctrl-C (128 + SIGINT).
inline constexpr int kExitInterrupted = 130;

// The exit code of a download that ended with `code`. The command line aborts a transfer only
// for Ctrl-C, so an abort is an interruption.
[[nodiscard]] int ExitCodeFor(OutcomeCode code);

}  // namespace quorvane
