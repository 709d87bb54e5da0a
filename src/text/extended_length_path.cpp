#include "text/extended_length_path.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "text/utf8.h"

namespace quorvane {
namespace {

constexpr std::size_t kLegacyMostUnits = 248;

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// `rest` follows the root: each of its parts in turn, "." and empty ones left out, ".." taking
// back the one before it but never the root.
std::string PlainParts(std::string_view rest) {
  std::vector<std::string_view> parts;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\\'), rest.size());
    const std::string_view part = rest.substr(0, end);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  std::string plain;
  for (const std::string_view part : parts) {
    plain += '\\';
    plain += part;
  }
  return plain.empty() ? "\\" : plain;
}

}  // namespace

std::string ExtendedLengthPath(const std::string& path) {
  if (Utf16Length(path) < kLegacyMostUnits) return path;
  std::string windows = path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  const std::string_view view = windows;
  if (view.starts_with("\\\\?\\") || view.starts_with("\\\\.\\")) return path;
  if (view.size() >= 3 && IsLetter(view[0]) && view[1] == ':' && view[2] == '\\') {
    return "\\\\?\\" + windows.substr(0, 2) + PlainParts(view.substr(2));
  }
  if (view.starts_with("\\\\")) {
    // The server and the share are the root; neither may be missing.
    const std::size_t serverEnd = view.find('\\', 2);
    if (serverEnd == std::string_view::npos || serverEnd == 2) return path;
    const std::size_t rootEnd = std::min(view.find('\\', serverEnd + 1), view.size());
    if (rootEnd == serverEnd + 1) return path;
    return "\\\\?\\UNC\\" + windows.substr(2, rootEnd - 2) + PlainParts(view.substr(rootEnd));
  }
  return path;
}

}  // namespace quorvane
