#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// Windows only: the system's wide-character texts (UTF-16) and UTF-8, the one conversion the
// Windows programs make between them. What is not valid in its encoding becomes "?" (one per
// character or broken sequence).
[[nodiscard]] std::wstring WideFromUtf8(std::string_view utf8);
[[nodiscard]] std::string Utf8FromWide(std::wstring_view wide);

}  // namespace quorvane
