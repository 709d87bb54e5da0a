#pragma once

#include <string_view>

namespace quorvane {

// Files carried inside the program.

// The banner picture: a baseline JPEG of 450 × 131 pixels, and the same picture drawn at
// 900 × 262 for screens that show the banner larger.
[[nodiscard]] std::string_view BannerJpeg();
[[nodiscard]] std::string_view BannerJpeg2x();
// The skin: the program's manifest, which asks for the system's visual style (common
// controls 6). The same text is the program's own manifest resource.
[[nodiscard]] std::string_view SkinFile();

}  // namespace quorvane
