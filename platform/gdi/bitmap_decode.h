// BMP decoding shared by the resource loader and LoadImage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "win32.h"

namespace kuv::gdi {

struct DecodedBitmap {
  int width = 0;
  int height = 0;
  int sourceBpp = 0;
  bool monochrome = false;        // 1 bit with a black-and-white palette
  std::vector<uint32_t> pixels;   // 0x00RRGGBB, top row first
};

// Decodes a BMP file image or a packed DIB (header, palette, rows). Every size, count and offset
// is checked against the data; false for anything damaged or unsupported.
bool DecodeBmp(const uint8_t* data, size_t size, DecodedBitmap& out);

// A device-dependent bitmap (32-bit, or monochrome for black-and-white images) or a bottom-up
// DIB section (32-bit for 32-bit images, else 24-bit).
HBITMAP BitmapFromDecoded(const DecodedBitmap& d, bool dibSection);

}  // namespace kuv::gdi
