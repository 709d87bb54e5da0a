#include "text/folder_path.h"

namespace quorvane {

std::string JoinUtf8FolderAndName(const std::string& folder, const std::string& name,
                                  PathStyle style) {
  // In UTF-8 no byte of a longer character is below 0x80, so the last byte tells.
  const char last = folder.empty() ? '\0' : folder.back();
  if (folder.empty() || last == '/' || (style == PathStyle::kWindows && last == '\\')) {
    return folder + name;
  }
  return folder + (style == PathStyle::kWindows ? '\\' : '/') + name;
}

}  // namespace quorvane
