/*
 * Turns the bytes of a picture file into 32-bit pixels of a requested size, and those pixels into
 * a GDI bitmap. Decoding is a chain of WIC objects in which each one reads from the one before:
 * stream, decoder, first frame, scaler, format converter. The result is filled only when the
 * converter at the end is asked for its pixels.
 */
#include "wingui/wic_picture.h"

#include <wincodec.h>
#include <wrl/client.h>

#include <cstring>

namespace quorvane {

using Microsoft::WRL::ComPtr;

BgrxPicture DecodePicture(std::string_view file, int width, int height) {
  BgrxPicture picture;
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICBitmapScaler> scaler;
  ComPtr<IWICFormatConverter> converter;
  // The chain stops at the first failure, so each call can rely on the pointers that the calls
  // before it filled. The sizes are checked first because a negative one would become a huge
  // number when cast to UINT.
  if (width <= 0 || height <= 0 || file.empty() ||
      FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&factory))) ||
      FAILED(factory->CreateStream(&stream)) ||
      // The stream only reads the bytes, which outlive it.
      FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(file.data())),
                                          static_cast<DWORD>(file.size()))) ||
      FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateBitmapScaler(&scaler)) ||
      FAILED(scaler->Initialize(frame.Get(), static_cast<UINT>(width), static_cast<UINT>(height),
                                WICBitmapInterpolationModeFant)) ||
      FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(scaler.Get(), GUID_WICPixelFormat32bppBGR,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return picture;
  }
  // Four bytes a pixel, so a row needs no padding: 450 × 131 gives a stride of 1800 and 235,800
  // bytes in all.
  const UINT stride = static_cast<UINT>(width) * 4;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * static_cast<UINT>(height));
  if (FAILED(converter->CopyPixels(nullptr, stride, static_cast<UINT>(pixels.size()),
                                   pixels.data()))) {
    return picture;
  }
  // The size is set only after the copy succeeded, so a failed decode leaves 0 × 0 along with no
  // pixels.
  picture.width = width;
  picture.height = height;
  picture.pixels = std::move(pixels);
  return picture;
}

HBITMAP BitmapOf(const BgrxPicture& picture) {
  if (picture.pixels.empty()) {
    return nullptr;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap != nullptr) {
    // One copy is enough because the section's 32-bit rows have no padding either and run in the
    // same order; `pixels` must hold exactly width × height × 4 bytes.
    std::memcpy(bits, picture.pixels.data(), picture.pixels.size());
  }
  return bitmap;
}

}  // namespace quorvane
