#include "text/numbered_name.h"

#include <cstddef>

namespace quorvane {

namespace {

std::size_t NameStart(const std::string& path, PathStyle style) {
  const std::size_t separator =
      path.find_last_of(style == PathStyle::kWindows ? std::string("/\\") : std::string("/"));
  return separator == std::string::npos ? 0 : separator + 1;
}

}  // namespace

std::string NumberedName(const std::string& path, int number, PathStyle style) {
  const std::size_t nameStart = NameStart(path, style);
  std::size_t dot = path.rfind('.');
  // A dot that starts the name begins a hidden file's name, not an extension.
  if (dot == std::string::npos || dot <= nameStart) {
    dot = path.size();
  }
  return path.substr(0, dot) + " (" + std::to_string(number) + ")" + path.substr(dot);
}

std::string FileNameOf(const std::string& path, PathStyle style) {
  return path.substr(NameStart(path, style));
}

}  // namespace quorvane
