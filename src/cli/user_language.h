#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// The message catalogue's name: quorvane-cli.mo in <locale folder>/<language>/LC_MESSAGES.
inline constexpr const char* kMessageDomain = "quorvane-cli";

#ifdef _WIN32

// Messages in the user's language, chosen as gettext chooses (MessageLanguages): LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG when set, else the user's display language
// (GetUserDefaultUILanguage). The catalogues are the program's own resources, compiled from
// po/*.po at build time, one of type "MO" per language; a language without one, or whose
// catalogue is broken, leaves the messages English.
void UseUserLanguage();

// The translation of `message` in the catalogue UseUserLanguage chose, or `message` itself.
[[nodiscard, gnu::format_arg(1)]] const char* TranslatedMessage(const char* message);

// "zh_CN" for the Windows language 0x0804 (Chinese, PRC): the language and country of a
// language identifier, as a locale's name; empty for one Windows does not know.
[[nodiscard]] std::string LocaleNameOfLanguage(unsigned short language);

// The bytes of the catalogue resource for `language` ("zh"), empty when the program has none.
[[nodiscard]] std::string_view CatalogueResource(const std::string& language);

#else

// Messages in the user's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), always as UTF-8, from
// the catalogue in `localeFolder`. Only the messages' category follows the user's locale:
// numbers, character classes and the code-page conversions keep the C locale's behaviour.
void UseUserLanguage(const std::string& localeFolder);

// share/locale beside the folder that holds the program (/usr/bin/.. when installed, the build
// tree's src/cli/.. when built), where the build and the install rules put the catalogues.
[[nodiscard]] std::string LocaleFolderBesideProgram();

#endif

}  // namespace quorvane
