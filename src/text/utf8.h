#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane {

// One character of a UTF-8 text: its code point and how many bytes it spans. A byte that starts
// no well-formed character (a stray continuation byte, an overlong form, a surrogate, a value
// beyond U+10FFFF, a sequence cut short) is a character of one byte that is not `valid`.
struct Utf8Character {
  char32_t codePoint = 0;
  std::size_t length = 1;
  bool valid = false;
};

// The character that begins at `offset` (which must lie inside the text).
[[nodiscard]] Utf8Character ReadUtf8Character(std::string_view text, std::size_t offset);
[[nodiscard]] bool IsUtf8(std::string_view text);
// How many UTF-16 units the text takes; a byte that starts no character takes one, as the "?"
// it becomes.
[[nodiscard]] std::size_t Utf16Length(std::string_view text);
// Ends at the first U+0000; a surrogate without its partner becomes "?".
[[nodiscard]] std::string Utf8FromUtf16(std::u16string_view utf16);

}  // namespace quorvane
