/*
 * Turns a resolved file or a finished download into JSON text on one line, and outcome codes and
 * verdicts into fixed words. Both kinds of line are built on the same four resolved fields, so
 * these have the same names and order in each. Members print in the order they are inserted, and
 * Dump does the serialising for both.
 */
#include "cli/json_summary.h"

#include <nlohmann/json.hpp>

#include "text/code_page.h"

namespace quorvane {

namespace {

// Texts are code page 936 inside; an absent field is null rather than "", so `jq '.md5 //'`
// and the like tell it apart.
nlohmann::ordered_json JsonUtf8(const std::string& utf8) {
  if (utf8.empty()) {
    return nullptr;
  }
  return utf8;
}

nlohmann::ordered_json JsonText(const Text& text) {
  return JsonUtf8(Utf8FromCp936(text));
}

nlohmann::ordered_json ResolvedObject(const ResolvedFile& resolved) {
  // The name is taken from a field that is UTF-8 already, while the other three are converted from
  // code page 936. The braces make an object because each entry is a pair that begins with a
  // string; one entry of another shape would make the whole an array.
  return {{"name", JsonUtf8(resolved.unicodeFileName)},
          {"size", JsonText(resolved.fileSize)},
          {"md5", JsonText(resolved.fileMd5)},
          {"address", JsonText(resolved.downloadAddress)}};
}

// Whatever the conversions let through, a byte that is not UTF-8 becomes U+FFFD instead of an
// exception: the summary is still printed.
std::string Dump(const nlohmann::ordered_json& object) {
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

const char* OutcomeCodeName(OutcomeCode code) {
  // There is no default label, so a compiler that warns of unhandled enumerators can point at a
  // new code without a name. The return after the switch answers for values no case lists.
  switch (code) {
    case OutcomeCode::kNone:
      return "none";
    case OutcomeCode::kComplete:
      return "complete";
    case OutcomeCode::kNotInitialised:
      return "not_initialised";
    case OutcomeCode::kBusy:
      return "busy";
    case OutcomeCode::kCannotOpen:
      return "cannot_open";
    case OutcomeCode::kSymbolicLink:
      return "symbolic_link";
    case OutcomeCode::kFileInUse:
      return "file_in_use";
    case OutcomeCode::kFolderIsFile:
      return "folder_is_file";
    case OutcomeCode::kAccessDenied:
      return "access_denied";
    case OutcomeCode::kNoSpace:
      return "no_space";
    case OutcomeCode::kTooLargeForFat:
      return "too_large_for_fat";
    case OutcomeCode::kUnsupportedAddress:
      return "unsupported_address";
    case OutcomeCode::kHostNotFound:
      return "host_not_found";
    case OutcomeCode::kCannotConnect:
      return "cannot_connect";
    case OutcomeCode::kConnectTimedOut:
      return "connect_timed_out";
    case OutcomeCode::kTlsFailed:
      return "tls_failed";
    case OutcomeCode::kReplyBroken:
      return "reply_broken";
    case OutcomeCode::kHttpError:
      return "http_error";
    case OutcomeCode::kInsecureRedirect:
      return "insecure_redirect";
    case OutcomeCode::kNoRanges:
      return "no_ranges";
    case OutcomeCode::kLengthUnknown:
      return "length_unknown";
    case OutcomeCode::kInvalidRange:
      return "invalid_range";
    case OutcomeCode::kRangeMismatch:
      return "range_mismatch";
    case OutcomeCode::kEncoded:
      return "encoded";
    case OutcomeCode::kBodyLengthMismatch:
      return "body_length_mismatch";
    case OutcomeCode::kTotalChanged:
      return "total_changed";
    case OutcomeCode::kLocalLengthDiffers:
      return "local_length_differs";
    case OutcomeCode::kShareChanged:
      return "share_changed";
    case OutcomeCode::kNoNewAddress:
      return "no_new_address";
    case OutcomeCode::kNotAPrefix:
      return "not_a_prefix";
    case OutcomeCode::kWriteFailed:
      return "write_failed";
    case OutcomeCode::kTimedOut:
      return "timed_out";
    case OutcomeCode::kAborted:
      return "aborted";
    case OutcomeCode::kReplyTooLarge:
      return "reply_too_large";
    case OutcomeCode::kStopped:
      return "stopped";
    case OutcomeCode::kMd5Match:
      return "md5_match";
    case OutcomeCode::kMd5Mismatch:
      return "md5_mismatch";
    case OutcomeCode::kMd5Unreadable:
      return "md5_unreadable";
  }
  return "unknown";
}

const char* Md5VerdictName(Md5Verdict verdict) {
  switch (verdict) {
    case Md5Verdict::kMatch:
      return "match";
    case Md5Verdict::kMismatch:
      return "mismatch";
    case Md5Verdict::kUnreadable:
      return "unreadable";
    case Md5Verdict::kSkipped:
      return "skipped";
    case Md5Verdict::kNotStated:
      return "not_stated";
  }
  return "unknown";
}

std::string ResolveJson(const ResolvedFile& resolved) {
  return Dump(ResolvedObject(resolved));
}

// The link is written as it stands, so an empty one prints as "" and not as null. The outcome must
// not be a null pointer, as a string is made from it. Seconds are cut to three decimals, not
// rounded: 1.2399 becomes 1239, then 1.239.
std::string GetJson(const GetSummary& summary) {
  // Both pairs of braces are needed: with one, this would be an array of two strings.
  nlohmann::ordered_json object = {{"link", summary.link}};
  // The resolved fields have no member called "link", so the one above is kept.
  object.update(ResolvedObject(summary.resolved));
  object["file"] = JsonUtf8(summary.file);
  object["outcome"] = summary.outcome;
  object["md5_verdict"] = Md5VerdictName(summary.verdict);
  object["retries"] = summary.retries;
  object["refreshes"] = summary.refreshes;
  // Tenths of a millisecond say nothing more about a download.
  object["seconds"] = static_cast<double>(static_cast<std::int64_t>(summary.seconds * 1000)) / 1000;
  return Dump(object);
}

}  // namespace quorvane
