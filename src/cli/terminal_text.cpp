/*
 * Makes text fit for a terminal and writes it to a stream. Messages, lines and header blocks pass
 * through VisibleText, which copies printable UTF-8 and escapes the rest, while WriteBytes leaves
 * its data untouched. Text in code page 936 is converted to UTF-8 first, since VisibleText decodes
 * only that.
 */
#include "cli/terminal_text.h"

#include <cstddef>
#include <cstdint>

#include "cli/console.h"
#include "text/code_page.h"

namespace quorvane {

namespace {

// Writes two hex digits, so `value` must be below 0x100; callers pass a single byte or a code
// point up to 0x9F.
void AppendEscaped(std::string& out, std::uint32_t value) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[(value >> 4) & 0x0F];
  out += kHex[value & 0x0F];
}

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 when there is none;
// `codePoint` receives its value.
std::size_t SequenceLength(std::string_view text, std::uint32_t& codePoint) {
  // Needs a non-empty `text`, which the loop in VisibleText ensures.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  std::uint32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    lowest = 0x80;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = 0x800;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = 0x10000;
    codePoint = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E4 B8 AD goes from 0x4 to 0x138 to 0x4E2D.
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  // Overlong forms, UTF-16 surrogates and values beyond Unicode are not UTF-8.
  if (codePoint < lowest || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
    return 0;
  }
  return length;
}

}  // namespace

std::string VisibleText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const auto byte = static_cast<unsigned char>(utf8[0]);
    std::size_t length = 1;
    if (byte < 0x20 || byte == 0x7F) {
      AppendEscaped(out, byte);
    } else if (byte < 0x80) {
      out += utf8[0];
    } else {
      std::uint32_t codePoint = 0;
      length = SequenceLength(utf8, codePoint);
      if (length == 0) {
        // Only the bad byte is consumed, so a valid character right after it survives: E4 41
        // becomes "\xe4A".
        length = 1;
        AppendEscaped(out, byte);
      } else if (codePoint <= 0x9F) {
        // A C1 control takes two bytes in UTF-8 but is shown by its code point: C2 9B becomes
        // "\x9b", and both bytes are skipped.
        AppendEscaped(out, codePoint);
      } else {
        out.append(utf8.substr(0, length));
      }
    }
    utf8.remove_prefix(length);
  }
  return out;
}

void PrintLine(std::FILE* stream, const Text& text) {
  PrintMessage(stream, Utf8FromCp936(text));
}

void PrintMessage(std::FILE* stream, const std::string& utf8) {
  // The newline is added after escaping; inside the call it would come out as "\x0a".
  WriteText(stream, VisibleText(utf8) + "\n");
}

void PrintError(const std::string& utf8Reason) {
  WriteText(stderr, "quorvane-cli: " + VisibleText(utf8Reason) + "\n");
}

void WriteHeaderBlock(std::FILE* stream, const Text& block) {
  std::string shown;
  // Positions count from 1. For "AB\r\nC" the first break is at 3, so two characters are taken and
  // the next line starts at 5. The block is split before escaping because VisibleText would turn
  // the line breaks into visible text.
  for (int start = 1; start <= TextLength(block);) {
    const int lineEnd = FindText(block, "\r\n", start);
    const int end = lineEnd == -1 ? TextLength(block) + 1 : lineEnd;
    shown += VisibleText(Utf8FromCp936(TextMid(block, start, end - start)));
    if (lineEnd == -1) break;
    shown += "\r\n";
    start = lineEnd + 2;
  }
  WriteText(stream, shown);
}

void WriteBytes(std::FILE* stream, const Bytes& bytes) {
  // An empty vector may have no storage at all, and fwrite must not be given a null pointer.
  if (!bytes.empty()) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
  }
}

}  // namespace quorvane
