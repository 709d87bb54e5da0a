#pragma once

#include <string>

namespace quorvane {

// A path (UTF-8) as the Windows file API takes it at any length. An absolute path of 248
// UTF-16 units or more — where creating a folder already fails: 260 less room for an 8.3 name —
// gets the "\\?\" form: "C:\a\b" is "\\?\C:\a\b", "\\server\share\a" is
// "\\?\UNC\server\share\a". That form is taken literally, so "/" becomes "\" and the path is
// made plain first: no empty, "." or ".." part. Shorter, relative and already extended paths
// stay as they are.
[[nodiscard]] std::string ExtendedLengthPath(const std::string& path);

}  // namespace quorvane
