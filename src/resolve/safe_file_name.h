#pragma once

#include <string>

namespace quorvane {

// A resolved name (UTF-8) made safe to join to the chosen folder as one file name: "/", "\",
// control characters and bytes that start no UTF-8 character become "_"; "." and ".." become
// the empty text, which no file can be opened under. Other characters stay as they are.
[[nodiscard]] std::string SafeFileName(const std::string& name);

}  // namespace quorvane
