#pragma once

#include <libintl.h>

#include <string>

#include "download/outcome.h"
#include "text/text.h"

namespace quorvane {

// The message catalogue's name: quorvane-cli.mo in <locale folder>/<language>/LC_MESSAGES.
inline constexpr const char* kMessageDomain = "quorvane-cli";

// Messages in the user's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), always as UTF-8, from
// the catalogue in `localeFolder`. Only the messages' category follows the user's locale:
// numbers, character classes and the code-page conversions keep the C locale's behaviour.
void UseUserLanguage(const std::string& localeFolder);

// share/locale beside the folder that holds the program (/usr/bin/.. when installed, the build
// tree's src/cli/.. when built), where the build and the install rules put the catalogues.
[[nodiscard]] std::string LocaleFolderBesideProgram();

// The English message `msgid` in the user's language.
[[gnu::format_arg(1)]] inline const char* _(const char* msgid) {
  return gettext(msgid);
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
// or a mismatch is followed by `md5`'s values.
[[nodiscard]] std::string OutcomeMessage(const Outcome& outcome, const Md5Values& md5 = {});

}  // namespace quorvane
