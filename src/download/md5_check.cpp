#include "download/md5_check.h"

#include <algorithm>

#include "text/code_page.h"

namespace quorvane {

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool IsMd5Text(const Text& md5) {
  return md5.size() == 32 && std::all_of(md5.begin(), md5.end(), IsHexDigit);
}

Outcome Md5Outcome(const Text& actual, const Text& expected) {
  static const Text kExpected = Cp936FromUtf8("应为 ");
  static const Text kActual = Cp936FromUtf8("，实际为 ");

  if (actual.empty()) {
    return MakeOutcome(OutcomeCode::kMd5Unreadable);
  }
  if (actual == ToLowerCase(expected)) {
    return {OutcomeCode::kMd5Match, Concat(OutcomeText(OutcomeCode::kMd5Match), actual)};
  }
  return {OutcomeCode::kMd5Mismatch,
          Concat(OutcomeText(OutcomeCode::kMd5Mismatch), kExpected, expected, kActual, actual)};
}

Text FinishedFileMd5(const Text& hashed, const LocalPath& path, TargetLinks links,
                     const std::function<void()>& whileHashing) {
  return hashed.empty() ? FileMd5(path, links, whileHashing) : hashed;
}

}  // namespace quorvane
