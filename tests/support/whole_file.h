#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace quorvane::test {

// The file's contents; empty when it cannot be read.
[[nodiscard]] std::string ReadWholeFile(const std::string& path);
[[nodiscard]] Bytes ReadWholeFileBytes(const std::string& path);
// Replaces the file's contents, creating the file when it is missing.
void WriteWholeFile(const std::string& path, std::string_view contents);
void WriteWholeFile(const std::string& path, const Bytes& contents);

}  // namespace quorvane::test
