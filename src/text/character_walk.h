#pragma once

#include <cstddef>
#include <string_view>

namespace quorvane {

// The bytes of the character that begins at `offset`: two from a byte of 0x80 or more, unless
// it is the last byte of the text.
[[nodiscard]] inline std::size_t CharacterWidth(std::string_view text, std::size_t offset) {
  return static_cast<unsigned char>(text[offset]) >= 0x80 && offset + 1 < text.size() ? 2 : 1;
}

// 2 when the bytes at `offset` are a well-formed two-byte character of code page 936 (a lead
// byte 0x81 to 0xFE, a trail byte 0x40 to 0xFE but 0x7F), which CharacterWidth steps over as
// one; else 1. Where a text must be valid, as in a conversion or a file name, a byte that starts
// no such pair stands alone.
[[nodiscard]] inline std::size_t Cp936PairWidth(std::string_view text, std::size_t offset) {
  if (CharacterWidth(text, offset) != 2) return 1;
  const auto lead = static_cast<unsigned char>(text[offset]);
  const auto trail = static_cast<unsigned char>(text[offset + 1]);
  return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
}

// The width of the space (0x20 or the full-width A1 A1) that begins at `offset`, else 0.
[[nodiscard]] inline std::size_t SpaceWidth(std::string_view text, std::size_t offset) {
  if (text[offset] == ' ') return 1;
  const bool wideSpace =
      text[offset] == '\xA1' && offset + 1 < text.size() && text[offset + 1] == '\xA1';
  return wideSpace ? 2 : 0;
}

}  // namespace quorvane
