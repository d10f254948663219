// Bitmaps: device-dependent bitmaps, DIB sections, DIB transfers and BMP decoding.
//
// Device-dependent bitmaps are 32-bit (or monochrome) top-down surfaces whose pixels only GDI
// touches. DIB sections are bottom-up 24- or 32-bit surfaces whose rows the caller reaches
// through the bits pointer; their rows are padded to 4 bytes.
#include <algorithm>
#include <cstring>

#include "gdi/gdi_internal.h"
#include "gdi/bitmap_decode.h"

namespace kuv::gdi {

// Turns surfaces into bitmap handles and moves pixels between bitmaps and memory laid out by the
// caller. The creating functions build a Surface and pass it to AddBitmap, whose bitmap object
// then owns it; a null surface is reported there as out of memory, so a CreateSurface result can
// go in unchecked. Image data takes two steps: DecodeBmp checks it and expands it to 0x00RRGGBB
// rows, then BitmapFromDecoded stores those rows in a new surface. GetDIBits and SetDIBits share
// TransferDib, which copies row by row under the surface lock, in the direction given by a flag.
static HBITMAP AddBitmap(std::shared_ptr<Surface> s, bool dib) {
  if (!s) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto bm = std::make_shared<BitmapObj>();
  bm->kind = K_BITMAP;
  bm->surface = std::move(s);
  bm->dib = dib;
  return (HBITMAP)AddObject(bm);
}

// ---- BMP decoding ----
static uint32_t Rd32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
// Assembled byte by byte, low byte first, so p needs no alignment. The caller checks that the
// bytes exist.
static uint16_t Rd16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

// Position of the lowest set bit: 0x03E0 gives 5. The test for zero ends the loop for an empty
// mask, which gives 0.
static int MaskShift(uint32_t m) {
  int s = 0;
  while (m && !(m & 1)) m >>= 1, s++;
  return s;
}
// Length of the run of ones that starts at the lowest set bit: 0x7C00 gives 5.
static int MaskBits(uint32_t m) {
  m >>= MaskShift(m);
  int n = 0;
  while (m & 1) m >>= 1, n++;
  return n;
}
// Scales a masked field to 0..255. Wide fields keep their top 8 bits; narrow ones are scaled with
// rounding, so that full intensity reaches 255: a 5-bit 16 gives (16 * 255 + 15) / 31 = 132, and
// 31 gives 255. An empty mask gives 0.
static uint32_t Channel(uint32_t v, uint32_t mask) {
  if (!mask) return 0;
  int bits = MaskBits(mask);
  uint32_t c = (v & mask) >> MaskShift(mask);
  if (bits >= 8) return c >> (bits - 8);
  uint32_t max = (1u << bits) - 1;
  return (c * 255 + max / 2) / max;
}

// Walks the data with pos, the first byte not yet consumed, and checks each block before reading
// it. out is written only after the last check, so a false return leaves it as it was.
bool DecodeBmp(const uint8_t* data, size_t size, DecodedBitmap& out) {
  size_t info = 0, bitsOffset = 0;
  bool file = size >= 2 && data[0] == 'B' && data[1] == 'M';
  if (file) {
    if (size < 14) return false;
    bitsOffset = Rd32(data + 10);
    info = 14;
  }
  if (size < info + 40) return false;
  const uint8_t* h = data + info;
  uint32_t hsize = Rd32(h);
  int32_t width = (int32_t)Rd32(h + 4), height = (int32_t)Rd32(h + 8);
  uint16_t planes = Rd16(h + 12), bpp = Rd16(h + 14);
  uint32_t compression = Rd32(h + 16), clrUsed = Rd32(h + 32);
  // hsize comes from the data and may be huge. Comparing it with size - info, which cannot wrap
  // after the check above, avoids an overflowing sum.
  if (hsize < 40 || hsize > size - info) return false;
  // The limits also make the later negation of height and the product of width and rows fit their
  // types.
  if (width <= 0 || width > 32767 || height == 0 || height < -32767 || height > 32767) return false;
  if (planes != 1) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  bool bitfields = compression == BI_BITFIELDS;
  if (compression != BI_RGB && !(bitfields && (bpp == 16 || bpp == 32))) return false;

  size_t pos = info + hsize;
  uint32_t masks[3];
  if (bitfields) {
    // The three masks follow a 40-byte header, or lie inside a header of 52 bytes or more; a
    // header between the two sizes holds only a part of them.
    const uint8_t* m = h + 40;
    if (hsize == 40) {
      if (size - pos < 12) return false;
      m = data + pos;
      pos += 12;
    } else if (hsize < 52) {
      return false;
    }
    for (int i = 0; i < 3; i++) masks[i] = Rd32(m + 4 * i);
  } else if (bpp == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else {
    masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  }

  // Zero-filled, so a pixel index beyond the stored colours reads as black and needs no check of
  // its own.
  uint32_t palette[256] = {};
  uint32_t colors = 0;
  if (bpp <= 8) {
    // A count of zero means the full palette for the depth, for example 16 entries at 4 bits.
    colors = clrUsed ? clrUsed : (1u << bpp);
    if (colors > (1u << bpp)) return false;
    // Dividing the remaining size avoids multiplying an unchecked count.
    if ((size - pos) / 4 < colors) return false;
    for (uint32_t i = 0; i < colors; i++) {
      const uint8_t* q = data + pos + 4 * i;
      palette[i] = (uint32_t)q[2] << 16 | (uint32_t)q[1] << 8 | q[0];
    }
    pos += (size_t)colors * 4;
  }
  if (!file) bitsOffset = pos;
  // A file may leave a gap before its rows, but they must not start inside the header, masks or
  // palette.
  if (bitsOffset < pos || bitsOffset > size) return false;

  int rows = height < 0 ? -height : height;
  // Rows are padded to 4 bytes: 5 pixels at 24 bits take 15 bytes, and (120 + 31) / 32 * 4 gives
  // 16.
  uint64_t stride = ((uint64_t)width * bpp + 31) / 32 * 4;
  if ((size - bitsOffset) / stride < (uint64_t)rows) return false;

  out.width = width;
  out.height = rows;
  out.sourceBpp = bpp;
  // The order of the palette matters: with white first the image is not flagged, and
  // BitmapFromDecoded gives it a 32-bit surface, which keeps its colours right.
  out.monochrome = bpp == 1 && colors == 2 && palette[0] == 0 && palette[1] == 0xFFFFFF;
  out.pixels.assign((size_t)width * rows, 0);
  for (int y = 0; y < rows; y++) {
    // Image row y (top first) lies at file row rows-1-y for bottom-up data.
    int fileRow = height > 0 ? rows - 1 - y : y;
    const uint8_t* r = data + bitsOffset + (size_t)fileRow * stride;
    uint32_t* o = &out.pixels[(size_t)y * width];
    for (int x = 0; x < width; x++) {
      uint32_t v;
      switch (bpp) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
        case 1: v = palette[(r[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: v = palette[(r[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
        case 8: v = palette[r[x]]; break;
        case 16: {
          uint32_t w = Rd16(r + 2 * x);
          v = Channel(w, masks[0]) << 16 | Channel(w, masks[1]) << 8 | Channel(w, masks[2]);
          break;
        }
        case 24: v = (uint32_t)r[3 * x + 2] << 16 | (uint32_t)r[3 * x + 1] << 8 | r[3 * x]; break;
        default: {
          uint32_t w = Rd32(r + 4 * x);
          v = Channel(w, masks[0]) << 16 | Channel(w, masks[1]) << 8 | Channel(w, masks[2]);
          break;
        }
      }
      o[x] = v;
    }
  }
  return true;
}

HBITMAP BitmapFromDecoded(const DecodedBitmap& d, bool dibSection) {
  std::shared_ptr<Surface> s;
  if (dibSection) {
    s = CreateSurface(d.width, d.height, d.sourceBpp == 32 ? 32 : 24, true);
  } else {
    s = CreateSurface(d.width, d.height, d.monochrome ? 1 : 32, false);
  }
  if (!s) return AddBitmap(nullptr, false);
  // No handle exists for the surface yet, so its rows are written without taking its lock.
  for (int y = 0; y < d.height; y++) StoreRow(*s, 0, y, d.width, &d.pixels[(size_t)y * d.width]);
  return AddBitmap(std::move(s), dibSection);
}

}  // namespace kuv::gdi

using namespace kuv::gdi;

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  auto dc = FindDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // An empty size is not an error here: the caller gets the shared stock bitmap instead of a new
  // one.
  if (width == 0 || height == 0) return (HBITMAP)StockBitmapHandle();
  if (width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A memory DC holding a real monochrome bitmap makes monochrome bitmaps; every other DC makes
  // bitmaps in the 32-bit device format (also a fresh memory DC, whose 1 x 1 monochrome default
  // would otherwise turn every compatible bitmap into a black-and-white one).
  int bpp = 32;
  {
    std::lock_guard<std::mutex> g(dc->lock);
    if (dc->dcKind == DCK_MEMORY && dc->bitmap && !dc->bitmap->stock && dc->bitmap->surface->bpp == 1) bpp = 1;
  }
  // Monochrome rows are rounded up to 16 bits, so a width of 17 takes 4 bytes.
  return AddBitmap(CreateSurface(width, height, bpp, false, bpp == 1 ? (width + 15) / 16 * 2 : width * 4), false);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
  if (width <= 0 || height <= 0 || planes != 1 || (bpp != 1 && bpp != 24 && bpp != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Rows of the caller's bits are WORD-aligned, top row first.
  int stride = (int)(((int64_t)width * bpp + 15) / 16 * 2);
  auto s = CreateSurface(width, height, (int)bpp, false, stride);
  // One copy is enough because the surface was created with the caller's stride: 3 pixels at 24
  // bits take 10 bytes in both.
  if (s && bits) memcpy(s->bits, bits, (size_t)stride * height);
  return AddBitmap(std::move(s), false);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
  // Cleared before any check, so the caller sees null after every failure below.
  if (bits) *bits = nullptr;
  if (hdc && !FindDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!info || usage != DIB_RGB_COLORS || section || offset) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Explicit masks are accepted only when they describe the same layout as plain 32-bit pixels.
  // They are read from bmiColors, hence the demand for a 40-byte header.
  bool okCompression = h.biCompression == BI_RGB ||
                       (h.biCompression == BI_BITFIELDS && h.biBitCount == 32 && h.biSize == 40 &&
                        ((const DWORD*)info->bmiColors)[0] == 0xFF0000 &&
                        ((const DWORD*)info->bmiColors)[1] == 0x00FF00 &&
                        ((const DWORD*)info->bmiColors)[2] == 0x0000FF);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || !okCompression ||
      (h.biBitCount != 24 && h.biBitCount != 32) || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == INT32_MIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto s = CreateSurface(h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, h.biBitCount, h.biHeight > 0);
  if (!s) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Fetched before the move below, which leaves s empty.
  void* p = s->bits;
  HBITMAP bm = AddBitmap(std::move(s), true);
  if (bm && bits) *bits = p;
  return bm;
}

// Copies scan lines between a bitmap and a caller's 24- or 32-bit DIB buffer. Scan line 0 is
// the bottom row of a bottom-up DIB, the top row of a top-down one.
static int TransferDib(HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFOHEADER& h,
                       bool toBitmap) {
  auto bm = Find<BitmapObj>(bitmap, K_BITMAP);
  if (!bm || h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  Surface& s = *bm->surface;
  std::lock_guard<std::mutex> g(s.lock);
  // Without a buffer this is a query: a bit count of 0 asks for the bitmap's own format, any other
  // keeps the caller's format and only computes the image size. The result is the bitmap's height,
  // not a number of copied lines.
  if (!bits) {
    if (toBitmap) return 0;
    if (h.biBitCount == 0) {
      h.biWidth = s.width;
      // Only a top-down DIB section reports a negative height; device-dependent bitmaps report a
      // positive one although their rows are stored top first.
      h.biHeight = s.bottomUp || !bm->dib ? s.height : -s.height;
      h.biPlanes = 1;
      h.biBitCount = (WORD)(bm->dib || s.bpp == 1 ? s.bpp : 32);
      h.biCompression = BI_RGB;
    }
    h.biSizeImage = (DWORD)(((int64_t)h.biWidth * h.biBitCount + 31) / 32 * 4 * std::abs(h.biHeight));
    return s.height;
  }
  if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB || h.biWidth <= 0 ||
      h.biHeight == 0 || h.biHeight == INT32_MIN)
    return 0;
  int dibHeight = std::abs(h.biHeight);
  bool topDown = h.biHeight < 0;
  // Only the columns both sides have are copied; the rest of a wider buffer or bitmap stays
  // untouched.
  int w = std::min<int>(h.biWidth, s.width);
  size_t stride = ((size_t)h.biWidth * h.biBitCount + 31) / 32 * 4;
  std::vector<uint32_t> row((size_t)w);
  int done = 0;
  for (UINT i = 0; i < lines; i++) {
    // Widened to 64 bits so that a large start plus i cannot wrap back into range.
    int64_t scan = (int64_t)start + i;
    if (scan >= dibHeight) break;
    int y = topDown ? (int)scan : dibHeight - 1 - (int)scan;
    if (y >= s.height) continue;
    uint8_t* p = (uint8_t*)bits + (size_t)i * stride;
    int bpp = h.biBitCount / 8;
    if (toBitmap) {
      for (int x = 0; x < w; x++)
        row[x] = (uint32_t)p[x * bpp + 2] << 16 | (uint32_t)p[x * bpp + 1] << 8 | p[x * bpp];
      StoreRow(s, 0, y, w, row.data());
    } else {
      LoadRow(s, 0, y, w, row.data());
      for (int x = 0; x < w; x++) {
        p[x * bpp] = (uint8_t)row[x];
        p[x * bpp + 1] = (uint8_t)(row[x] >> 8);
        p[x * bpp + 2] = (uint8_t)(row[x] >> 16);
        if (bpp == 4) p[x * bpp + 3] = 0;
      }
    }
    done++;
  }
  if (toBitmap) s.MarkDirty({0, 0, s.width, s.height});
  return done;
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
  if (!FindDc(hdc) || !info || usage != DIB_RGB_COLORS) return 0;
  // The caller's own header is passed on, so a query can fill it in.
  return TransferDib(bitmap, start, lines, bits, info->bmiHeader, false);
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
  if ((hdc && !FindDc(hdc)) || !info || !bits || usage != DIB_RGB_COLORS) return 0;
  // TransferDib takes a writable header, so it gets a copy. The cast below holds because the
  // buffer is only read in this direction.
  BITMAPINFOHEADER h = info->bmiHeader;
  return TransferDib(bitmap, start, lines, const_cast<void*>(bits), h, true);
}
