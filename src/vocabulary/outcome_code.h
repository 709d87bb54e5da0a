#pragma once

namespace quorvane {

// Why a download or a page request ended, one code per cause, so that front ends choose their
// exit code, wording and language from the code and never from the text.
enum class OutcomeCode {
  kNone,  // nothing has ended yet
  kComplete,
  // Refused before any request.
  kNotInitialised,
  kBusy,        // a start while a transfer runs; that transfer carries on
  kCannotOpen,  // for a cause without its own code; the system's words say which
  kSymbolicLink,
  kFileInUse,       // another download holds the file
  kFolderIsFile,    // a file stands where the download's folder should be
  kAccessDenied,    // no permission to create or write the file
  kNoSpace,         // less free space than the rest of the file needs
  kTooLargeForFat,  // a file over 4 GiB - 1 bound for a FAT file system
  // No server answered.
  kUnsupportedAddress,
  kHostNotFound,
  kCannotConnect,
  kConnectTimedOut,
  kTlsFailed,
  kReplyBroken,
  // A server answered, but not with the next range of the file.
  kHttpError,         // its text is the reply's own reason phrase
  kInsecureRedirect,  // to http from https: the rest would travel in the clear
  kNoRanges,
  kLengthUnknown,
  kInvalidRange,
  kRangeMismatch,
  kEncoded,
  kBodyLengthMismatch,
  kTotalChanged,
  kLocalLengthDiffers,
  // The address expired, and the share's new resolve
  kShareChanged,  // names another file: its name, size or MD5 differs
  kNoNewAddress,  // holds no address
  // The file already there is not the start of the remote file, so it is not ours to continue.
  kNotAPrefix,
  // Ended here.
  kWriteFailed,
  kTimedOut,
  kAborted,        // while a reply was awaited
  kReplyTooLarge,  // a page whose body is larger than its request allows
  kStopped,        // after a range, by the progress routine; it has no text of its own
  // The check of a complete file against the MD5 the resolving service stated.
  kMd5Match,
  kMd5Mismatch,
  kMd5Unreadable,
};
// For going through every code; stays the last one above.
inline constexpr OutcomeCode kLastOutcomeCode = OutcomeCode::kMd5Unreadable;

}  // namespace quorvane
