#include "resolve/safe_file_name.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "text/case_folding.h"
#include "text/utf8.h"

namespace quorvane {
namespace {

// Both file systems' limit for one name: bytes on POSIX, UTF-16 units on Windows.
constexpr std::size_t kMostNameUnits = 255;
// What follows the last "." and is kept when a name is cut; more is a name's part, not a type.
constexpr std::size_t kMostExtensionCharacters = 16;

// C0 and C1 controls, DEL, and both separators.
bool IsUnsafe(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '/' || c == '\\';
}

// Windows refuses these in a name, and ":" would name a stream of the file before it. Their
// full-width forms read the same to our users.
std::string_view FullWidthForm(char32_t c) {
  switch (c) {
    case '<':
      return "＜";
    case '>':
      return "＞";
    case ':':
      return "：";
    case '"':
      return "＂";
    case '|':
      return "｜";
    case '?':
      return "？";
    case '*':
      return "＊";
    default:
      return {};
  }
}

// Walks by characters, so that a byte that starts none cannot shield the byte after it.
std::string ReplacedCharacters(const std::string& name, PathStyle style) {
  std::string safe;
  safe.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const Utf8Character character = ReadUtf8Character(name, i);
    const std::string_view fullWidth =
        style == PathStyle::kWindows ? FullWidthForm(character.codePoint) : std::string_view{};
    if (!character.valid || IsUnsafe(character.codePoint)) {
      safe += '_';
    } else if (!fullWidth.empty()) {
      safe += fullWidth;
    } else {
      safe.append(name, i, character.length);
    }
    i += character.length;
  }
  return safe;
}

// Windows drops them when it opens the file, so the name on disk would not be the one shown.
void TrimTrailingDotsAndSpaces(std::string& name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
}

// Windows opens a device, not a file, under such a name, whatever follows its first ".".
bool IsDeviceName(std::string_view base) {
  std::string upper(base);
  for (char& c : upper) c = ToUpperAscii(c);
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                               "NUL", "CONIN$", "CONOUT$"};
  for (const std::string_view device : kDevices) {
    if (upper == device) return true;
  }
  const std::string_view port = std::string_view(upper).substr(0, 3);
  return (port == "COM" || port == "LPT") && upper.size() == 4 && upper[3] >= '1' &&
         upper[3] <= '9';
}

void AvoidDeviceName(std::string& name) {
  std::size_t baseEnd = name.find('.');
  if (baseEnd == std::string::npos) baseEnd = name.size();
  // Windows ignores the spaces before the "." too.
  while (baseEnd > 0 && name[baseEnd - 1] == ' ') --baseEnd;
  if (IsDeviceName(std::string_view(name).substr(0, baseEnd))) name.insert(baseEnd, "_");
}

std::size_t Units(const Utf8Character& character, PathStyle style) {
  if (style == PathStyle::kPosix) return character.length;
  return character.codePoint > 0xFFFF ? 2 : 1;
}

// `name` is UTF-8 throughout.
std::size_t UnitsOf(std::string_view name, PathStyle style) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < name.size();) {
    const Utf8Character character = ReadUtf8Character(name, i);
    units += Units(character, style);
    i += character.length;
  }
  return units;
}

// Where the extension kept by a cut begins; the name's end when it has none.
std::size_t ExtensionStart(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name.size();
  std::size_t characters = 0;
  for (std::size_t i = dot + 1; i < name.size(); i += ReadUtf8Character(name, i).length) {
    ++characters;
  }
  return characters == 0 || characters > kMostExtensionCharacters ? name.size() : dot;
}

std::string Shortened(const std::string& name, PathStyle style) {
  if (UnitsOf(name, style) <= kMostNameUnits) return name;
  const std::size_t extension = ExtensionStart(name);
  std::size_t room = kMostNameUnits - UnitsOf(std::string_view(name).substr(extension), style);
  std::size_t end = 0;
  while (end < extension) {
    const Utf8Character character = ReadUtf8Character(name, end);
    const std::size_t units = Units(character, style);
    if (units > room) break;
    room -= units;
    end += character.length;
  }
  return name.substr(0, end) + name.substr(extension);
}

}  // namespace

std::string SafeFileName(const std::string& name, PathStyle style) {
  if (name == "." || name == "..") return {};
  std::string safe = ReplacedCharacters(name, style);
  if (style == PathStyle::kWindows) {
    TrimTrailingDotsAndSpaces(safe);
    AvoidDeviceName(safe);
  }
  safe = Shortened(safe, style);
  // A cut without an extension may end where Windows would drop characters.
  if (style == PathStyle::kWindows) TrimTrailingDotsAndSpaces(safe);
  return safe;
}

}  // namespace quorvane
