/*
 * Decodes UTF-8 one character at a time and encodes UTF-16 as UTF-8. The validity check and the
 * UTF-16 count both step through a text by the length the decoder reports. That length is 1 even
 * for a broken byte, so their loops move on whatever the input.
 */
#include "text/utf8.h"

namespace quorvane {
namespace {

// Does not check for surrogates or values beyond U+10FFFF, so the caller must keep them out.
// U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& text, char32_t codePoint) {
  const auto byte = [](char32_t value) { return static_cast<char>(value); };
  if (codePoint < 0x80) {
    text += byte(codePoint);
  } else if (codePoint < 0x800) {
    text += byte(0xC0 | (codePoint >> 6));
    text += byte(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    text += byte(0xE0 | (codePoint >> 12));
    text += byte(0x80 | ((codePoint >> 6) & 0x3F));
    text += byte(0x80 | (codePoint & 0x3F));
  } else {
    text += byte(0xF0 | (codePoint >> 18));
    text += byte(0x80 | ((codePoint >> 12) & 0x3F));
    text += byte(0x80 | ((codePoint >> 6) & 0x3F));
    text += byte(0x80 | (codePoint & 0x3F));
  }
}

}  // namespace

Utf8Character ReadUtf8Character(std::string_view text, std::size_t offset) {
  const auto lead = static_cast<unsigned char>(text[offset]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;  // below this the form is overlong
  // C0 and C1 could only start overlong forms, so two-byte leads begin at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    least = 0x10000;
  } else {
    return {};
  }
  if (offset + length > text.size()) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[offset + i]);
    if ((next & 0xC0) != 0x80) return {};
    value = (value << 6) | (next & 0x3Fu);
  }
  // E0 80 80 decodes to 0, below its least value 0x800, and ED A0 80 to the surrogate 0xD800; both
  // are refused here although their bytes have the right shape.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {value, length, true};
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Character character = ReadUtf8Character(text, i);
    if (!character.valid) return false;
    i += character.length;
  }
  return true;
}

std::size_t Utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Character character = ReadUtf8Character(text, i);
    // A broken byte comes back with code point 0 and so counts as one unit.
    units += character.codePoint > 0xFFFF ? 2 : 1;
    i += character.length;
  }
  return units;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  std::string utf8;
  // Three bytes per unit are enough: a unit on its own takes at most three, and a surrogate pair
  // takes four for its two units.
  utf8.reserve(utf16.size() * 3);
  for (std::size_t i = 0; i < utf16.size() && utf16[i] != u'\0'; ++i) {
    const char16_t unit = utf16[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The `++i` consumes the second half,
      // which would otherwise be read again as a lone surrogate.
      AppendUtf8(utf8, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (utf16[++i] - 0xDC00));
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      utf8 += '?';
    } else {
      AppendUtf8(utf8, unit);
    }
  }
  return utf8;
}

}  // namespace quorvane
