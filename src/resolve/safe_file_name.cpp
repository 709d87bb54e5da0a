#include "resolve/safe_file_name.h"

#include <cstddef>

#include "text/utf8.h"

namespace quorvane {
namespace {

// C0 and C1 controls, DEL, and both separators.
bool IsUnsafe(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '/' || c == '\\';
}

}  // namespace

std::string SafeFileName(const std::string& name) {
  if (name == "." || name == "..") return {};
  // Walks by characters, so that a byte that starts none cannot shield the byte after it.
  std::string safe;
  safe.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const Utf8Character character = ReadUtf8Character(name, i);
    if (character.valid && !IsUnsafe(character.codePoint)) {
      safe.append(name, i, character.length);
    } else {
      safe += '_';
    }
    i += character.length;
  }
  return safe;
}

}  // namespace quorvane
