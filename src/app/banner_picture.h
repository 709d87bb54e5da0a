#pragma once

namespace quorvane {

// The banner picture both windows carry is drawn at this size, and again at twice it.
inline constexpr int kBannerWidth = 450;
inline constexpr int kBannerHeight = 131;

// Whether a banner box of `width` × `height` screen pixels shows the double-size picture: a box
// larger than the usual picture either way would otherwise blur it by scaling it up.
[[nodiscard]] constexpr bool WantsDoubleSizeBanner(int width, int height) {
  return width > kBannerWidth || height > kBannerHeight;
}

}  // namespace quorvane
