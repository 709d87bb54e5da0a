/*
 * Converts texts between UTF-8, UTF-16 and code page 936 with the Windows conversion calls, going
 * through UTF-16 because those calls convert only to or from it. A strict converter tries the
 * whole input first; when that fails, a marking loop cuts the input into characters, converts each
 * one strictly and puts "?" for those that fail. The functions at the end choose the code pages
 * and the rule that measures a character. No state is kept between calls.
 */
#include <windows.h>

#include <cstddef>
#include <string>

#include "text/character_walk.h"
#include "text/code_page.h"
#include "text/wide_text.h"

namespace quorvane {
namespace {

constexpr UINT kCodePage = 936;

// How many input units the character that begins `in` spans, so that one that cannot be
// converted becomes one "?" and what follows it is kept.
std::size_t Utf8Length(std::string_view in) {
  const auto lead = static_cast<unsigned char>(in[0]);
  std::size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  }
  // Counts only continuation bytes that are really there: E4 BD 41 spans 2, so the cut-off
  // sequence gives one "?" and the "A" is kept. The result is at least 1, which keeps the marking
  // loop moving.
  std::size_t spanned = 1;
  while (spanned < length && spanned < in.size() &&
         (static_cast<unsigned char>(in[spanned]) & 0xC0) == 0x80) {
    ++spanned;
  }
  return spanned;
}

std::size_t Cp936Length(std::string_view in) {
  return Cp936PairWidth(in, 0);
}

std::size_t Utf16Length(std::u16string_view in) {
  // Split in two, a surrogate pair that cannot be converted would give two "?" for one character.
  const bool pair =
      in.size() >= 2 && in[0] >= 0xD800 && in[0] <= 0xDBFF && in[1] >= 0xDC00 && in[1] <= 0xDFFF;
  return pair ? 2 : 1;
}

// Strict conversions: false when any part of the input cannot be converted.
bool ToUtf16(UINT codePage, std::string_view in, std::u16string& out) {
  out.clear();
  // The Windows call returns 0 for an empty input just as it does for a failure, so empty input is
  // answered here as a success.
  if (in.empty()) return true;
  const int size = static_cast<int>(in.size());
  const int units =
      ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), size, nullptr, 0);
  if (units <= 0) return false;
  out.resize(static_cast<std::size_t>(units));
  return ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), size,
                               reinterpret_cast<wchar_t*>(out.data()), units) == units;
}

bool FromUtf16(UINT codePage, std::u16string_view in, std::string& out) {
  out.clear();
  if (in.empty()) return true;
  const auto* wide = reinterpret_cast<const wchar_t*>(in.data());
  const int size = static_cast<int>(in.size());
  // UTF-8 takes neither a default character nor its flag; it refuses lone surrogates by itself.
  const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  // A character that code page 936 lacks does not make the call fail: it is written as the default
  // character, and only this flag tells.
  BOOL* usedDefaultOut = codePage == CP_UTF8 ? nullptr : &usedDefault;
  const int bytes =
      ::WideCharToMultiByte(codePage, flags, wide, size, nullptr, 0, nullptr, usedDefaultOut);
  if (bytes <= 0 || usedDefault) return false;
  out.resize(static_cast<std::size_t>(bytes));
  return ::WideCharToMultiByte(codePage, flags, wide, size, out.data(), bytes, nullptr,
                               usedDefaultOut) == bytes &&
         !usedDefault;
}

// The whole input at once when it converts cleanly; otherwise character by character, each
// one that cannot be converted becoming "?".
std::u16string ToUtf16Marking(UINT codePage, std::string_view in,
                              std::size_t (*length)(std::string_view)) {
  std::u16string out;
  if (ToUtf16(codePage, in, out)) return out;
  // A failed second call leaves `out` already resized, so it is emptied before the parts are
  // added.
  out.clear();
  std::u16string part;
  while (!in.empty()) {
    const std::size_t n = length(in);
    out += ToUtf16(codePage, in.substr(0, n), part) ? part : std::u16string(1, u'?');
    in.remove_prefix(n);
  }
  return out;
}

std::string FromUtf16Marking(UINT codePage, std::u16string_view in) {
  std::string out;
  if (FromUtf16(codePage, in, out)) return out;
  out.clear();
  std::string part;
  while (!in.empty()) {
    const std::size_t n = Utf16Length(in);
    out += FromUtf16(codePage, in.substr(0, n), part) ? part : std::string(1, '?');
    in.remove_prefix(n);
  }
  return out;
}

}  // namespace

Text Cp936FromUtf8(std::string_view utf8) {
  // A "?" put in for broken UTF-8 passes the second step unchanged, so it is not marked twice.
  return FromUtf16Marking(kCodePage, ToUtf16Marking(CP_UTF8, utf8, Utf8Length));
}

std::string Utf8FromCp936(const Text& text) {
  return FromUtf16Marking(CP_UTF8, ToUtf16Marking(kCodePage, text, Cp936Length));
}

Text Cp936FromUtf16(std::u16string_view utf16) {
  // Without a U+0000, find gives npos and substr keeps the whole input.
  return FromUtf16Marking(kCodePage, utf16.substr(0, utf16.find(u'\0')));
}

std::u16string Utf16FromCp936(const Text& text) {
  return ToUtf16Marking(kCodePage, text, Cp936Length);
}

std::wstring WideFromUtf8(std::string_view utf8) {
  const std::u16string units = ToUtf16Marking(CP_UTF8, utf8, Utf8Length);
  // wchar_t is 16 bits wide on Windows, so copying unit by unit keeps surrogate pairs intact.
  return std::wstring(units.begin(), units.end());
}

std::string Utf8FromWide(std::wstring_view wide) {
  return FromUtf16Marking(CP_UTF8, std::u16string(wide.begin(), wide.end()));
}

}  // namespace quorvane
