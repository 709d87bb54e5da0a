#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "app/banner_picture.h"
#include "gui/jpeg_picture.h"
#include "gui/resources.h"

namespace quorvane {
namespace {

// The usual picture and the one drawn at double size for larger screens and texts, at the sizes
// the windows choose between them by.
TEST(Banner, IsABaselineJpegAtTheUsualAndTheDoubleSize) {
  for (const auto& [jpeg, width, height] :
       {std::tuple{BannerJpeg(), kBannerWidth, kBannerHeight},
        std::tuple{BannerJpeg2x(), 2 * kBannerWidth, 2 * kBannerHeight}}) {
    SCOPED_TRACE(width);
    // A baseline picture has a start-of-frame marker of kind 0 and no progressive one.
    EXPECT_NE(jpeg.find("\xFF\xC0"), std::string_view::npos);
    EXPECT_EQ(jpeg.find("\xFF\xC2"), std::string_view::npos);
    const RgbPicture picture = DecodeJpeg(jpeg);
    EXPECT_EQ(picture.width, width);
    EXPECT_EQ(picture.height, height);
    EXPECT_EQ(picture.rgb.size(), static_cast<std::size_t>(width * height * 3));
  }
}

TEST(Banner, DamagedPicturesDecodeToNothing) {
  const std::string_view jpeg = BannerJpeg();
  for (const std::string& damaged :
       {std::string(), std::string("not a picture"), std::string(jpeg.substr(0, 2)),
        std::string(jpeg.substr(0, 300)), std::string(jpeg.substr(0, jpeg.size() / 2))}) {
    const RgbPicture picture = DecodeJpeg(damaged);
    EXPECT_TRUE(picture.rgb.empty()) << damaged.size() << " bytes";
    EXPECT_EQ(picture.width, 0);
  }
}

}  // namespace
}  // namespace quorvane
