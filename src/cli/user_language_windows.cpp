#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "cli/message_catalogue.h"
#include "cli/user_language.h"
#include "text/wide_text.h"

namespace quorvane {

namespace {

// The catalogue UseUserLanguage chose: set once, before any message is looked up, and kept to
// the program's end (the messages point into it).
const MessageCatalogue* chosenCatalogue = nullptr;

std::string Variable(const char* name) {
  const std::wstring wideName = WideFromUtf8(name);
  const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (length == 0) {
    return {};
  }
  std::wstring value(length, L'\0');
  const DWORD written = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), length);
  value.resize(written < length ? written : 0);
  return Utf8FromWide(value);
}

}  // namespace

std::string LocaleNameOfLanguage(unsigned short language) {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (::LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) == 0) {
    return {};
  }
  // "zh-CN", or with a script between ("zh-Hans-CN", "sr-Latn-RS"): the language, and the
  // country when there is one, as gettext names them.
  const std::string tag = Utf8FromWide(name);
  const std::string languagePart = tag.substr(0, tag.find('-'));
  const std::size_t last = tag.rfind('-');
  const std::string country = last == std::string::npos ? "" : tag.substr(last + 1);
  if (country.size() == 2 && country != languagePart) {
    return languagePart + "_" + country;
  }
  return languagePart;
}

std::string_view CatalogueResource(const std::string& language) {
  const std::wstring name = WideFromUtf8(language);
  HRSRC resource = ::FindResourceW(nullptr, name.c_str(), L"MO");
  HGLOBAL loaded = resource != nullptr ? ::LoadResource(nullptr, resource) : nullptr;
  const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (bytes == nullptr) {
    return {};
  }
  return {static_cast<const char*>(bytes), ::SizeofResource(nullptr, resource)};
}

void UseUserLanguage() {
  const std::string system = LocaleNameOfLanguage(::GetUserDefaultUILanguage());
  for (const std::string& language : MessageLanguages(Variable, system)) {
    const std::string_view bytes = CatalogueResource(language);
    if (bytes.empty()) {
      continue;
    }
    // A broken catalogue is passed over as a missing one is, as gettext does.
    std::optional<MessageCatalogue> catalogue = MessageCatalogue::Parse(bytes);
    if (catalogue) {
      static MessageCatalogue kept;
      kept = std::move(*catalogue);
      chosenCatalogue = &kept;
      return;
    }
  }
  chosenCatalogue = nullptr;
}

const char* TranslatedMessage(const char* message) {
  if (chosenCatalogue == nullptr) {
    return message;
  }
  const char* translation = chosenCatalogue->Find(message);
  return translation != nullptr ? translation : message;
}

}  // namespace quorvane
