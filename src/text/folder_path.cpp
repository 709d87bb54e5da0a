#include "text/folder_path.h"

#include <cstddef>
#include <string_view>

#include "text/character_walk.h"

namespace quorvane {

namespace {

bool IsSeparator(char byte, PathStyle style) {
  return byte == '/' || (style == PathStyle::kWindows && byte == '\\');
}

char SeparatorOf(PathStyle style) {
  return style == PathStyle::kWindows ? '\\' : '/';
}

// Whether the last character is a separator. Stepped from the start: the trail byte of a
// two-byte character can be 0x5C, and a "\" taken from it would leave the name glued on.
bool EndsWithCp936Separator(std::string_view folder, PathStyle style) {
  std::size_t last = 0;
  for (std::size_t offset = 0; offset < folder.size(); offset += CharacterWidth(folder, offset)) {
    last = offset;
  }
  return CharacterWidth(folder, last) == 1 && IsSeparator(folder[last], style);
}

}  // namespace

Text JoinFolderAndName(const Text& folder, const Text& name, PathStyle style) {
  if (folder.empty() || EndsWithCp936Separator(folder, style)) {
    return Concat(folder, name);
  }
  return folder + SeparatorOf(style) + name;
}

std::string JoinUtf8FolderAndName(const std::string& folder, const std::string& name,
                                  PathStyle style) {
  // In UTF-8 no byte of a longer character is below 0x80, so the last byte tells.
  if (folder.empty() || IsSeparator(folder.back(), style)) {
    return folder + name;
  }
  return folder + SeparatorOf(style) + name;
}

}  // namespace quorvane
