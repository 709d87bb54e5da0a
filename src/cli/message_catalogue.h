#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvane {

// The translations of a GNU message catalogue (a .mo file, as msgfmt compiles a .po file), read
// from its bytes. The Windows program has no gettext (Debian's cross toolchain has no libintl):
// it carries its catalogues as resources and looks its messages up here.
class MessageCatalogue {
 public:
  // The catalogue in `bytes`, or nothing when they are not a whole catalogue (its tables or a
  // text outside the bytes, a text without its final 0, another revision) or not one in UTF-8
  // (the header's charset, every text). A translation whose printf conversions differ from its
  // message's is left out, so that a slip in a catalogue cannot make a message read arguments
  // it was not given: that message stays English.
  [[nodiscard]] static std::optional<MessageCatalogue> Parse(std::string_view bytes);

  // The translation of `message`, or nullptr when the catalogue has none. It lives as long as
  // the catalogue.
  [[nodiscard]] const char* Find(std::string_view message) const;

  [[nodiscard]] std::size_t size() const { return translations_.size(); }

 private:
  std::unordered_map<std::string, std::string> translations_;
};

// The languages whose catalogues are looked for, best first, as gettext chooses them: the
// locale is the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty, else
// `systemLanguage` (on Windows the user's display language, "zh_CN"). Under the C or POSIX
// locale messages are English: no language. Otherwise each of LANGUAGE's colon-separated names
// is taken, when it is set, else the locale; each name gives itself without its codeset and
// modifier ("zh_CN"), then its language alone ("zh"). A name "C" in LANGUAGE ends the list.
// `variable` gives an environment variable's value, empty when it is not set.
[[nodiscard]] std::vector<std::string> MessageLanguages(
    const std::function<std::string(const char*)>& variable, const std::string& systemLanguage);

}  // namespace quorvane
