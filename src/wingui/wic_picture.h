#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvane {

// A picture as rows of 32-bit pixels (blue, green, red, unused byte), top row first.
struct BgrxPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Decodes a picture file (JPEG, PNG...) with the Windows Imaging Component and scales it to
// `width` × `height`; empty when it cannot be decoded. COM must be initialised on the thread.
[[nodiscard]] BgrxPicture DecodePicture(std::string_view file, int width, int height);

// A bitmap of the picture for the screen, owned by the caller; nullptr for an empty picture.
[[nodiscard]] HBITMAP BitmapOf(const BgrxPicture& picture);

}  // namespace quorvane
