#pragma once

#include <string>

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

}  // namespace quorvane
