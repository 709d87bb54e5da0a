/*
 * Makes the text that tells how a download ended, in UTF-8. OutcomeMessage picks the text by the
 * outcome's code and, where it has values to fill in, passes it to FormatMessage, which measures
 * the result before printing it. A translated text serves as the format itself, so its conversions
 * must agree with the arguments given here. The file's path comes in as UTF-8, while the outcome's
 * own text and the MD5 values are converted from code page 936.
 */
#include "cli/messages.h"

#include <cstdarg>
#include <cstdio>

#include "text/code_page.h"

namespace quorvane {

std::string FormatMessage(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  // The measuring pass uses up its argument list, so the printing pass needs a copy, made before
  // the first is read.
  va_copy(again, arguments);
  // With no buffer and a size of 0 nothing is written; the result is the length without the final
  // 0, or negative on failure.
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  // A failure and an empty result both give an empty string, and the second pass is skipped.
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) {
    // The size includes the final 0, which lands on the string's own terminator: for "abc" the
    // length is 3 and 4 is passed. With 3, the last character would be lost.
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
  // Outside the if, because a copied list has to be ended on each path, also when nothing was
  // printed.
  va_end(again);
  return text;
}

std::string OutcomeMessage(const Outcome& outcome, const Md5Values& md5,
                           const std::string& fileUtf8) {
  // FormatMessage takes C varargs, so it needs a char pointer for %s and not a std::string. The
  // pointer is good as long as fileUtf8 is.
  const char* file = fileUtf8.c_str();
  // Every code is listed, so that a new one gets its message written.
  switch (outcome.code) {
    case OutcomeCode::kNone:
      return {};
    case OutcomeCode::kHttpError:
      // This text comes with the outcome and is not looked up for translation. It is returned as
      // it is and not used as a format, so a '%' in it stays a '%'.
      return Utf8FromCp936(outcome.text);
    case OutcomeCode::kComplete:
      return _("Download complete");
    case OutcomeCode::kNotInitialised:
      return _("Not initialised");
    case OutcomeCode::kBusy:
      return _("A download is already running...");
    case OutcomeCode::kCannotOpen:
      return _("Cannot open the local file");
    case OutcomeCode::kSymbolicLink:
      return _("The local file is a symbolic link; nothing is written to it");
    case OutcomeCode::kFileInUse:
      return FormatMessage(_("%s: another download is writing this file"), file);
    case OutcomeCode::kFolderIsFile:
      return FormatMessage(_("%s: its folder cannot be made, a file of that name is in the way"),
                           file);
    case OutcomeCode::kAccessDenied:
      return FormatMessage(_("%s: no permission to write this file"), file);
    case OutcomeCode::kNoSpace:
      // Varargs are not converted to what the format expects, so the casts give %lld exactly a
      // long long. Needed comes before free, as in the text.
      return FormatMessage(_("%s: not enough free space: %lld bytes needed, %lld bytes free"), file,
                           static_cast<long long>(outcome.neededBytes),
                           static_cast<long long>(outcome.freeBytes));
    case OutcomeCode::kTooLargeForFat:
      return FormatMessage(
          _("%s: a file of %lld bytes is larger than a FAT file system holds (4 GiB - 1 byte)"),
          file, static_cast<long long>(outcome.neededBytes));
    case OutcomeCode::kUnsupportedAddress:
      return _("The download address is not an http or https address");
    case OutcomeCode::kHostNotFound:
      return _("Cannot resolve the server's name");
    case OutcomeCode::kCannotConnect:
      return _("Cannot connect to the server");
    case OutcomeCode::kConnectTimedOut:
      return _("Connecting to the server timed out");
    case OutcomeCode::kTlsFailed:
      return _("Cannot make a secure connection to the server");
    case OutcomeCode::kReplyBroken:
      return _("The server's reply broke off or is not valid");
    case OutcomeCode::kInsecureRedirect:
      return _(
          "The server redirected the download from https to http; it is not continued "
          "unencrypted");
    case OutcomeCode::kNoRanges:
      return _("The server does not support resuming (no byte ranges)");
    case OutcomeCode::kLengthUnknown:
      return _("The file's length is unknown");
    case OutcomeCode::kInvalidRange:
      return _("The server sent a byte range that is not valid");
    case OutcomeCode::kRangeMismatch:
      return _("The server sent another byte range than the one asked for");
    case OutcomeCode::kEncoded:
      return _("The server sent compressed data, which cannot be resumed");
    case OutcomeCode::kBodyLengthMismatch:
      return _("The length of the data the server sent does not match its range");
    case OutcomeCode::kTotalChanged:
      return _("The file's length on the server has changed");
    case OutcomeCode::kLocalLengthDiffers:
      return _("The local file's length differs from the file's on the server");
    case OutcomeCode::kShareChanged:
      return _(
          "The download address expired, and the share link now gives another file (its name, "
          "size or MD5 differs); what was downloaded is kept");
    case OutcomeCode::kNoNewAddress:
      return _("The download address expired, and the resolving service gave no new one");
    case OutcomeCode::kNotAPrefix:
      return FormatMessage(
          _("%s is already there and is not the start of this download; it is left as it was"),
          file);
    case OutcomeCode::kWriteFailed:
      return _("Cannot write to the local file");
    case OutcomeCode::kTimedOut:
      return _("The download timed out; try again");
    case OutcomeCode::kReplyTooLarge:
      return _("The server's reply is too large");
    // Here only Ctrl-C stops a transfer, whether a reply was awaited or not.
    case OutcomeCode::kAborted:
    case OutcomeCode::kStopped:
      return _("Download stopped by the user");
    case OutcomeCode::kMd5Match:
      return FormatMessage(_("MD5 check passed: %s"), Utf8FromCp936(md5.actual).c_str());
    case OutcomeCode::kMd5Mismatch:
      // The expected value goes first, to match the text. The converted strings last until the end
      // of the whole expression, so their pointers hold while FormatMessage runs.
      return FormatMessage(_("MD5 check failed: expected %s, got %s"),
                           Utf8FromCp936(md5.expected).c_str(), Utf8FromCp936(md5.actual).c_str());
    case OutcomeCode::kMd5Unreadable:
      return _("Cannot read the local file; its MD5 is not checked");
  }
  // Reached only with a value that no case lists; it gives no text, like kNone.
  return {};
}

}  // namespace quorvane
