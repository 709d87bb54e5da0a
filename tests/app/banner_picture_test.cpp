/*
 * Pins the size at which the double-size banner takes over: a box must exceed the normal picture
 * in width or height, and an exact match is not enough.
 */
#include "app/banner_picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvane {
namespace {

TEST(BannerPicture, TheDoubleSizePictureServesBoxesLargerEitherWay) {
  struct Case {
    int width;
    int height;
    bool doubleSize;
  };
  // One pixel over on one side decides it, even when the other side is 1.
  const std::vector<Case> cases = {
      {0, 0, false},
      // The window's box at the usual text size.
      {431, 130, false},
      {kBannerWidth, kBannerHeight, false},
      {kBannerWidth + 1, kBannerHeight, true},
      {kBannerWidth, kBannerHeight + 1, true},
      {kBannerWidth + 1, 1, true},
      {1, kBannerHeight + 1, true},
      {2 * kBannerWidth, 2 * kBannerHeight, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WantsDoubleSizeBanner(c.width, c.height), c.doubleSize)
        << c.width << " x " << c.height;
  }
}

}  // namespace
}  // namespace quorvane
