#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>

#include <cstdlib>
#include <string>

#include "wingui/resources.h"
#include "wingui/wic_picture.h"

namespace quorvane {
namespace {

// The picture decoder is a COM component.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
  void TearDown() override { ::CoUninitialize(); }
};

struct Rgb {
  int red;
  int green;
  int blue;
};

Rgb PixelAt(const BgrxPicture& picture, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 4;
  return {picture.pixels[at + 2], picture.pixels[at + 1], picture.pixels[at]};
}

// Decoders may round the colour transform differently by a step or two.
void ExpectNear(Rgb actual, Rgb expected) {
  EXPECT_LE(std::abs(actual.red - expected.red), 6) << actual.red << " vs " << expected.red;
  EXPECT_LE(std::abs(actual.green - expected.green), 6) << actual.green << " vs " << expected.green;
  EXPECT_LE(std::abs(actual.blue - expected.blue), 6) << actual.blue << " vs " << expected.blue;
}

// The banner carried in the program decodes to the colours another decoder finds (ImageMagick's
// at these points), at its own size and at the size of the window's box.
TEST_F(PictureTest, TheBannerDecodesToItsColoursAtAnySize) {
  const BgrxPicture picture = DecodePicture(BannerJpeg(), 450, 131);
  ASSERT_EQ(picture.pixels.size(), 450u * 131u * 4u);
  ExpectNear(PixelAt(picture, 0, 0), {29, 79, 138});
  ExpectNear(PixelAt(picture, 225, 65), {65, 139, 174});
  ExpectNear(PixelAt(picture, 449, 130), {82, 175, 206});

  const BgrxPicture box = DecodePicture(BannerJpeg(), 431, 130);
  EXPECT_EQ(box.width, 431);
  EXPECT_EQ(box.height, 130);
  ASSERT_EQ(box.pixels.size(), 431u * 130u * 4u);
  ExpectNear(PixelAt(box, 0, 0), {29, 79, 138});

  const BgrxPicture large = DecodePicture(BannerJpeg2x(), 900, 262);
  EXPECT_EQ(large.pixels.size(), 900u * 262u * 4u);
}

TEST_F(PictureTest, WhatIsNoPictureDecodesToNothing) {
  const std::string banner(BannerJpeg());
  for (const std::string& file :
       {std::string(), std::string("not a picture"), banner.substr(0, 20)}) {
    EXPECT_TRUE(DecodePicture(file, 431, 130).pixels.empty()) << file.size();
    EXPECT_EQ(BitmapOf(DecodePicture(file, 431, 130)), nullptr);
  }
  EXPECT_TRUE(DecodePicture(banner, 0, 130).pixels.empty());
}

// The skin is the manifest the program carries, which asks for the common controls that take
// the system's visual style.
TEST(ResourcesTest, TheSkinIsTheManifestThatAsksForCommonControls6) {
  const std::string_view skin = SkinFile();
  EXPECT_NE(skin.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
            std::string_view::npos)
      << skin;
}

}  // namespace
}  // namespace quorvane
