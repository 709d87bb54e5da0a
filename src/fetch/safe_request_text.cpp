#include "fetch/safe_request_text.h"

#include <utility>

namespace quorvane {

namespace {

// Second bytes of two-byte characters are 0x40 or more, so a byte test finds only true
// control characters.
bool IsControlByte(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

Text BlankControlBytes(const Text& text) {
  Text blanked = text;
  for (char& c : blanked) {
    if (IsControlByte(static_cast<unsigned char>(c))) c = ' ';
  }
  return blanked;
}

Text TrimBlanksAndTabs(const Text& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == Text::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

Text EncodeRequestUrl(const Text& url) {
  static const char kHex[] = "0123456789ABCDEF";
  Text encoded;
  encoded.reserve(url.size());
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    // "#" too, so that what follows it reaches the server instead of being cut off as a
    // fragment.
    if (byte <= 0x20 || byte >= 0x7F || c == '#') {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

Text SafeHeaderValue(const Text& name, const Text& value) {
  return ToLowerCase(name) == "referer" ? EncodeRequestUrl(value) : BlankControlBytes(value);
}

Text SafeHeaderLine(const Text& line) {
  const int colon = FindText(line, ":");
  if (colon == -1) return BlankControlBytes(line);
  const Text name = BlankControlBytes(TextLeft(line, colon - 1));
  const Text rest = TextRight(line, TextLength(line) - colon);
  if (ToLowerCase(TrimBlanksAndTabs(name)) != "referer") {
    return Concat(name, ":", BlankControlBytes(rest));
  }
  const Text url = TrimBlanksAndTabs(rest);
  return url.empty() ? Concat(name, ":") : Concat(name, ": ", EncodeRequestUrl(url));
}

TextArray SafeHeaderLines(const Text& headers) {
  TextArray lines;
  for (const Text& given : SplitText(headers, "\r\n")) {
    Text line = SafeHeaderLine(given);
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace quorvane
