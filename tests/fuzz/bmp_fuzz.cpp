// The BMP decoder behind resource bitmaps, shades files, LoadImage from files, cursors and icons:
// a BMP file image or a packed DIB.
#include <cstddef>
#include <cstdint>

#include "platform/gdi/bitmap_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kuv::gdi::DecodedBitmap out;
  if (!kuv::gdi::DecodeBmp(data, size, out)) return 0;
  if (out.pixels.size() != static_cast<size_t>(out.width) * static_cast<size_t>(out.height)) __builtin_trap();
  if (out.width * out.height <= 4096) {  // large images only cost time: the decode is what is read
    DeleteObject(kuv::gdi::BitmapFromDecoded(out, true));
    DeleteObject(kuv::gdi::BitmapFromDecoded(out, false));
  }
  return 0;
}
