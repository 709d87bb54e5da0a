#pragma once

#ifdef _WIN32
#include "cli/user_language.h"
#else
#include <libintl.h>
#endif

#include <string>

#include "download/outcome.h"
#include "text/text.h"

namespace quorvane {

// The English message `msgid` in the user's language: through gettext on Linux, and on Windows,
// whose cross toolchain has no gettext, from the catalogue the program carries.
[[gnu::format_arg(1)]] inline const char* _(const char* msgid) {
#ifdef _WIN32
  return TranslatedMessage(msgid);
#else
  return gettext(msgid);
#endif
}

// printf into a string, for messages whose word order a translation may change.
[[nodiscard, gnu::format(printf, 1, 2)]] std::string FormatMessage(const char* format, ...);

// The values an MD5 verdict compares, in code page 936.
struct Md5Values {
  Text expected;
  Text actual;
};

// How a download or its MD5 check ended, in the user's language, chosen by the code and never
// by the text, except for an HTTP error, whose text is the server's own reason phrase. A match
// or a mismatch is followed by `md5`'s values; a local file's cause in our own words names
// `fileUtf8`.
[[nodiscard]] std::string OutcomeMessage(const Outcome& outcome, const Md5Values& md5 = {},
                                         const std::string& fileUtf8 = {});

}  // namespace quorvane
