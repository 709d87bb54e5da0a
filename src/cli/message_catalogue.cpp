/*
 * Parses a .mo catalogue into a map of translations, and works out from the environment which
 * languages to look for. Parse has to set the Reader's byte order from the magic number before it
 * reads another field; then it walks the message and translation tables in step. Damage to the
 * structure rejects the whole catalogue, while a translation with other printf conversions is
 * dropped alone. The map holds copies, so the bytes need not outlive Parse.
 */
#include "cli/message_catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace quorvane {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
// Numbers are read as little-endian at first, so a big-endian catalogue shows its magic number
// this way round.
constexpr std::uint32_t kSwappedMagic = 0xde120495;

// The catalogue's bytes, its numbers in the byte order its magic number shows.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  // The 32-bit number at `offset`, if the bytes hold it.
  std::optional<std::uint32_t> Number(std::uint64_t offset) const {
    if (offset + 4 > bytes_.size()) {
      return std::nullopt;
    }
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      // The most significant byte is taken first: the bytes 01 00 00 00 give 1, or 0x01000000 when
      // swapped.
      const auto byte = static_cast<unsigned char>(bytes_[offset + (swapped_ ? i : 3 - i)]);
      value = value << 8 | byte;
    }
    return value;
  }

  // The text of table entry `index` of the table at `table`: its length, its offset, and a 0
  // after it. A text may hold several (a plural's forms): the first is taken.
  std::optional<std::string_view> Text(std::uint32_t table, std::uint32_t index) const {
    const std::uint64_t entry = table + std::uint64_t{index} * 8;
    const std::optional<std::uint32_t> length = Number(entry);
    const std::optional<std::uint32_t> offset = Number(entry + 4);
    // The sum is made in 64 bits, where two 32-bit numbers cannot wrap. The + 1 counts the final
    // 0, so the byte tested after it is inside the bytes.
    if (!length || !offset || std::uint64_t{*offset} + *length + 1 > bytes_.size() ||
        bytes_[*offset + *length] != '\0') {
      return std::nullopt;
    }
    const std::string_view text = bytes_.substr(*offset, *length);
    return text.substr(0, text.find('\0'));
  }

  void set_swapped(bool swapped) { swapped_ = swapped; }

 private:
  std::string_view bytes_;
  bool swapped_ = false;
};

bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int more = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // 0xc0 and 0xc1 could only begin overlong forms, so two-byte characters need no check of their
    // value below.
    if (lead >= 0xc2 && lead <= 0xdf) {
      more = 1;
      code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      more = 2;
      code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      more = 3;
      code = lead & 0x07;
    } else {
      return false;
    }
    // i + more is the index of the character's last byte: three bytes from index 0 need a size of
    // at least 3.
    if (i + more >= text.size()) {
      return false;
    }
    for (int k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) {
        return false;
      }
      // E4 B8 AD starts as 4, becomes 0x138 and ends as 0x4E2D.
      code = code << 6 | (next & 0x3f);
    }
    // Overlong forms, surrogates and what lies past U+10FFFF are no characters.
    if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10ffff)) ||
        (code >= 0xd800 && code <= 0xdfff)) {
      return false;
    }
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

// The printf conversions of `format` in order, each as what says which argument it reads and
// how: position, a width or precision from the arguments, length modifier and conversion ("s",
// "lld", "*d", "1$s"); flags and fixed widths are left out, and "%%" is none.
std::vector<std::string> Conversions(std::string_view format) {
  const auto isDigit = [&format](std::size_t at) {
    return at < format.size() && format[at] >= '0' && format[at] <= '9';
  };
  const auto isOneOf = [&format](std::size_t at, std::string_view set) {
    return at < format.size() && set.find(format[at]) != std::string_view::npos;
  };
  std::vector<std::string> found;
  for (std::size_t i = format.find('%'); i != std::string_view::npos; i = format.find('%', i)) {
    ++i;
    if (isOneOf(i, "%")) {
      ++i;
      continue;
    }
    // "%-8.3f" leaves "f", and "%*.*lf" leaves "*.*lf": a star reads an argument of its own, a
    // fixed number does not.
    std::string conversion;
    std::size_t digits = i;
    while (isDigit(digits)) ++digits;
    // Digits are a position only when '$' follows. Otherwise i has not moved, and they are skipped
    // below as a flag or width: "%1$s" gives "1$s", "%10d" gives "d".
    if (digits > i && isOneOf(digits, "$")) {
      conversion.append(format.substr(i, digits + 1 - i));
      i = digits + 1;
    }
    while (isOneOf(i, "-+ #0'")) ++i;
    if (isOneOf(i, "*")) {
      conversion += format[i++];
    }
    while (isDigit(i)) ++i;
    if (isOneOf(i, ".")) {
      ++i;
      if (isOneOf(i, "*")) {
        conversion += ".*";
        ++i;
      }
      while (isDigit(i)) ++i;
    }
    while (isOneOf(i, "hlLqjzt")) conversion += format[i++];
    // A format that ends within a conversion still records what was read, so the two sides are
    // compared on that as well.
    if (i < format.size()) conversion += format[i++];
    found.push_back(conversion);
  }
  return found;
}

// The character set the catalogue's header names in its Content-Type line.
std::string_view CharsetOf(std::string_view header) {
  const std::string_view key = "charset=";
  const std::size_t at = header.find(key);
  // The empty result equals no charset name, so such a header does not pass as UTF-8.
  if (at == std::string_view::npos) {
    return {};
  }
  std::string_view charset = header.substr(at + key.size());
  return charset.substr(0, charset.find_first_of(" ;\n"));
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // tolower is undefined for negative values, which a plain char may hold, hence the casts.
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::optional<MessageCatalogue> MessageCatalogue::Parse(std::string_view bytes) {
  Reader reader(bytes);
  const std::optional<std::uint32_t> magic = reader.Number(0);
  if (!magic || (*magic != kMagic && *magic != kSwappedMagic)) {
    return std::nullopt;
  }
  reader.set_swapped(*magic == kSwappedMagic);
  const std::optional<std::uint32_t> revision = reader.Number(4);
  const std::optional<std::uint32_t> count = reader.Number(8);
  const std::optional<std::uint32_t> messages = reader.Number(12);
  const std::optional<std::uint32_t> translations = reader.Number(16);
  // Major revisions 0 and 1 share this layout; 1 only adds what is looked up elsewhere.
  if (!revision || (*revision >> 16) > 1 || !count || !messages || !translations ||
      std::uint64_t{*count} * 8 > bytes.size()) {
    // A count whose table could not fit in the bytes is refused before the loop starts.
    return std::nullopt;
  }

  MessageCatalogue catalogue;
  bool utf8Header = false;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::optional<std::string_view> message = reader.Text(*messages, i);
    const std::optional<std::string_view> translation = reader.Text(*translations, i);
    if (!message || !translation || !IsUtf8(*message) || !IsUtf8(*translation)) {
      return std::nullopt;
    }
    // The entry with the empty message is the header. It is not stored, so Find gives nullptr for
    // "".
    if (message->empty()) {
      utf8Header = SameIgnoringCase(CharsetOf(*translation), "UTF-8");
      continue;
    }
    // Conversions are compared in order and as written, so a translation that reorders "%s %d" as
    // "%2$d %1$s" is left out too.
    if (translation->empty() || Conversions(*message) != Conversions(*translation)) {
      continue;
    }
    // When a message occurs twice, emplace keeps the first translation.
    catalogue.translations_.emplace(*message, *translation);
  }
  // A catalogue with no header entry ends here as well, since the flag starts as false.
  if (!utf8Header) {
    return std::nullopt;
  }
  return catalogue;
}

const char* MessageCatalogue::Find(std::string_view message) const {
  const auto found = translations_.find(std::string(message));
  return found == translations_.end() ? nullptr : found->second.c_str();
}

std::vector<std::string> MessageLanguages(const std::function<std::string(const char*)>& variable,
                                          const std::string& systemLanguage) {
  const auto isC = [](std::string_view name) {
    const std::string_view bare = name.substr(0, name.find_first_of(".@"));
    return bare == "C" || bare == "POSIX";
  };
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = variable(name);
    if (!locale.empty()) {
      break;
    }
  }
  if (locale.empty()) {
    locale = systemLanguage;
  }
  // This comes before LANGUAGE is read, so a C locale gives no languages whatever LANGUAGE says.
  if (locale.empty() || isC(locale)) {
    return {};
  }
  std::vector<std::string> names;
  const std::string list = variable("LANGUAGE");
  if (list.empty()) {
    names.push_back(locale);
  } else {
    // For "zh_CN:en", of size 8, the pieces start at 0 and 6; then start is 9 and the loop ends.
    // The min turns a missing colon into the end of the list.
    for (std::size_t start = 0; start <= list.size();) {
      const std::size_t end = std::min(list.find(':', start), list.size());
      names.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  std::vector<std::string> languages;
  const auto add = [&languages](std::string name) {
    // Empty pieces of the list and repeats are dropped here: "zh_TW:zh_CN" gives zh_TW, zh, zh_CN,
    // and "en" is added once though both calls below pass it.
    if (!name.empty() && std::find(languages.begin(), languages.end(), name) == languages.end()) {
      languages.push_back(std::move(name));
    }
  };
  for (const std::string& name : names) {
    if (isC(name)) {
      break;
    }
    const std::string bare = name.substr(0, name.find_first_of(".@"));
    add(bare);
    add(bare.substr(0, bare.find('_')));
  }
  return languages;
}

}  // namespace quorvane
