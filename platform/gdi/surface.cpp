// Pixel surfaces and the row kernels that load and store their pixels as 0x00RRGGBB words.
#include <algorithm>
#include <cstring>

#include "gdi/gdi_internal.h"

namespace kuv::gdi {

// Largest surface side and size accepted (keeps damaged sizes from allocating gigabytes).
static constexpr int MAX_SIDE = 32767;
// 512 MiB. The side limit alone is not enough, as 32767 x 32767 at 32 bpp would take about 4 GiB.
static constexpr size_t MAX_BYTES = size_t(512) << 20;

// Returns a zero-filled, hence black, surface, or null for a size, depth or stride it does not
// accept. A stride of 0 asks for the default.
std::shared_ptr<Surface> CreateSurface(int width, int height, int bpp, bool bottomUp, int stride) {
  if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) return nullptr;
  if (bpp != 1 && bpp != 24 && bpp != 32) return nullptr;
  int minStride = (int)(((int64_t)width * bpp + 7) / 8);
  // The default rounds rows up to whole 32-bit words, while a caller's stride need only hold the
  // pixels. Width 5 at 24 bpp needs 15 bytes and defaults to 16.
  if (stride == 0) stride = (int)(((int64_t)width * bpp + 31) / 32 * 4);
  if (stride < minStride) return nullptr;
  size_t bytes = (size_t)stride * (size_t)height;
  if (bytes > MAX_BYTES) return nullptr;
  auto s = std::make_shared<Surface>();
  s->width = width;
  s->height = height;
  s->bpp = bpp;
  s->stride = stride;
  s->bottomUp = bottomUp;
  s->storage.assign(bytes, 0);
  // Points into storage, so resizing storage later would leave bits dangling.
  s->bits = s->storage.data();
  return s;
}

void Surface::MarkDirty(const RECT& r) {
  if (!presentable || r.left >= r.right || r.top >= r.bottom) return;
  // An empty dirty area is replaced, not merged, or its old edges would stretch the result.
  // Otherwise the bounding box grows: {10, 10, 20, 20} and {30, 5, 40, 15} become {10, 5, 40, 20}.
  if (dirty.left >= dirty.right || dirty.top >= dirty.bottom) {
    dirty = r;
    return;
  }
  dirty.left = std::min(dirty.left, r.left);
  dirty.top = std::min(dirty.top, r.top);
  dirty.right = std::max(dirty.right, r.right);
  dirty.bottom = std::max(dirty.bottom, r.bottom);
}

// COLORREF keeps red in the low byte and surface words keep blue there, so red 0x0000FF becomes
// 0xFF0000.
uint32_t ColorToPixel(COLORREF c) {
  return (uint32_t)GetRValue(c) << 16 | (uint32_t)GetGValue(c) << 8 | GetBValue(c);
}

COLORREF PixelToColor(uint32_t p) { return RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff); }

// Does no bounds checks; x, y and n must already be clipped to the surface. Every depth yields
// 0x00RRGGBB, with 1-bpp pixels expanded to black or white.
void LoadRow(Surface& s, int x, int y, int n, uint32_t* __restrict out) {
  const uint8_t* __restrict row = s.Row(y);
  switch (s.bpp) {
    case 32: {
      const uint8_t* p = row + (size_t)x * 4;
      for (int i = 0; i < n; i++, p += 4) out[i] = (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
      break;
    }
    case 24: {
      const uint8_t* p = row + (size_t)x * 3;
      for (int i = 0; i < n; i++, p += 3) out[i] = (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
      break;
    }
    default:
      for (int i = 0; i < n; i++) {
        int b = x + i;
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, bit 5.
        out[i] = (row[b >> 3] >> (7 - (b & 7))) & 1 ? 0xFFFFFF : 0;
      }
      break;
  }
}

void StoreRow(Surface& s, int x, int y, int n, const uint32_t* __restrict in) {
  uint8_t* __restrict row = s.Row(y);
  switch (s.bpp) {
    case 32: {
      uint8_t* p = row + (size_t)x * 4;
      for (int i = 0; i < n; i++, p += 4) {
        p[0] = (uint8_t)in[i];
        p[1] = (uint8_t)(in[i] >> 8);
        p[2] = (uint8_t)(in[i] >> 16);
        p[3] = 0;
      }
      break;
    }
    case 24: {
      uint8_t* p = row + (size_t)x * 3;
      for (int i = 0; i < n; i++, p += 3) {
        p[0] = (uint8_t)in[i];
        p[1] = (uint8_t)(in[i] >> 8);
        p[2] = (uint8_t)(in[i] >> 16);
      }
      break;
    }
    default:
      for (int i = 0; i < n; i++) {
        int b = x + i;
        uint8_t mask = (uint8_t)(0x80 >> (b & 7));
        // Only bit 0 counts, so callers must reduce colours to black or white beforehand.
        // Neighbouring pixels in the byte are kept.
        if (in[i] & 1) row[b >> 3] |= mask;
        else row[b >> 3] &= (uint8_t)~mask;
      }
      break;
  }
}

// Coverage-weighted blend of a colour over a run of pixels (text). Integer arithmetic, so the
// result is the same on every machine.
void BlendSpan(Surface& s, int x, int y, int n, const uint8_t* coverage, uint32_t color) {
  // Long runs go through this fixed buffer in pieces of up to 256 pixels, which avoids an
  // allocation. Clipping and MarkDirty are left to the caller.
  uint32_t buf[256];
  while (n > 0) {
    int m = std::min(n, 256);
    LoadRow(s, x, y, m, buf);
    for (int i = 0; i < m; i++) {
      uint32_t a = coverage[i];
      if (a == 0) continue;
      if (s.bpp == 1) {
        // One bit cannot hold a mixture, so coverage of at least half paints the pixel and less
        // leaves it alone.
        if (a >= 128) buf[i] = color;
        continue;
      }
      uint32_t d = buf[i], r = 0;
      for (int sh = 0; sh <= 16; sh += 8) {
        int dc = (d >> sh) & 0xff, fc = (color >> sh) & 0xff;
        // The 127 takes the sign of the difference because division truncates towards zero, so
        // both directions round to nearest. From 200 to 100 at coverage 128 this is (-12800 - 127)
        // / 255 = -50, giving 150; coverage 255 gives exactly the new colour.
        int v = dc + ((fc - dc) * (int)a + (fc > dc ? 127 : -127)) / 255;
        r |= (uint32_t)v << sh;
      }
      buf[i] = r;
    }
    StoreRow(s, x, y, m, buf);
    x += m;
    coverage += m;
    n -= m;
  }
}

// Narrows r in place even when it returns false; r may then have inverted edges and should not be
// used.
bool ClipRect(RECT& r, const RECT& clip) {
  r.left = std::max(r.left, clip.left);
  r.top = std::max(r.top, clip.top);
  r.right = std::min(r.right, clip.right);
  r.bottom = std::min(r.bottom, clip.bottom);
  return r.left < r.right && r.top < r.bottom;
}

}  // namespace kuv::gdi
