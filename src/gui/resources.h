#pragma once

#include <string_view>

namespace quorvane {

// Files carried inside the program.

// The banner picture: a baseline JPEG of 450 × 131 pixels, and the same picture drawn at
// 900 × 262 for screens and text sizes that show the banner larger.
[[nodiscard]] std::string_view BannerJpeg();
[[nodiscard]] std::string_view BannerJpeg2x();
// The skin: a GTK style sheet written to the skin folder at every start.
[[nodiscard]] std::string_view SkinFile();
// The program's emblem, an SVG picture: the window's icon, and the desktop's through the
// icons the package installs.
[[nodiscard]] std::string_view EmblemSvg();

}  // namespace quorvane
