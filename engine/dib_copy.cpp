// The bottom-up DIB rectangle copy of the view renderers.
#include <cstdint>

#include "app/app.h"
#include "engine/engine.h"

namespace {
// Rows of a device-independent bitmap are padded to whole dwords.
uint32_t RowStride(const BITMAP& b) { return (static_cast<uint32_t>(b.bmWidthBytes) + 3u) & ~3u; }

void CopyRow(uint8_t* __restrict dst, const uint8_t* __restrict src, uint32_t bytes) {
  const uint32_t dwordBytes = bytes & ~3u;
  CopyDwords(dst, src, dwordBytes);
  CopyBytes(dst + dwordBytes, src + dwordBytes, bytes - dwordBytes);
}
}  // namespace

void CopyDibRect(const BITMAP* dst, int dstX, int dstY, int width, int height, const BITMAP* src, int srcX,
                 int srcY) {
  if (dst == nullptr || src == nullptr || dst->bmBits == nullptr || src->bmBits == nullptr) return;
  const uint32_t dstW = static_cast<uint32_t>(dst->bmWidth), dstH = static_cast<uint32_t>(dst->bmHeight);
  const uint32_t srcW = static_cast<uint32_t>(src->bmWidth), srcH = static_cast<uint32_t>(src->bmHeight);
  if (static_cast<uint32_t>(dstY) >= dstH || static_cast<uint32_t>(dstX) >= dstW) return;
  if (static_cast<uint32_t>(srcY) >= srcH || static_cast<uint32_t>(srcX) >= srcW) return;
  // Pixels are copied byte for byte, so both sides must store them alike.
  if (dst->bmBitsPixel != src->bmBitsPixel || dst->bmBitsPixel < 8 || dst->bmBitsPixel % 8 != 0) return;
  if (width <= 0 || height <= 0) return;
  uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  if (w > dstW - static_cast<uint32_t>(dstX)) w = dstW - static_cast<uint32_t>(dstX);
  if (w > srcW - static_cast<uint32_t>(srcX)) w = srcW - static_cast<uint32_t>(srcX);
  if (h > dstH - static_cast<uint32_t>(dstY)) h = dstH - static_cast<uint32_t>(dstY);
  if (h > srcH - static_cast<uint32_t>(srcY)) h = srcH - static_cast<uint32_t>(srcY);
  const uint32_t bytesPerPixel = static_cast<uint32_t>(dst->bmBitsPixel) / 8u;
  const uint32_t dstStride = RowStride(*dst), srcStride = RowStride(*src);
  // A record whose row bytes cannot hold its width is not one of ours to trust.
  if (dstStride < dstW * bytesPerPixel || srcStride < srcW * bytesPerPixel) return;

  EnterCriticalSection(&gDibBlitLock);
  // Bottom-up: the rectangle's lowest row comes first in memory.
  uint8_t* d = static_cast<uint8_t*>(dst->bmBits) + static_cast<size_t>(dstH - static_cast<uint32_t>(dstY) - h) * dstStride +
               static_cast<size_t>(dstX) * bytesPerPixel;
  const uint8_t* s = static_cast<const uint8_t*>(src->bmBits) +
                     static_cast<size_t>(srcH - static_cast<uint32_t>(srcY) - h) * srcStride +
                     static_cast<size_t>(srcX) * bytesPerPixel;
  for (uint32_t row = 0; row < h; ++row, d += dstStride, s += srcStride) CopyRow(d, s, w * bytesPerPixel);
  LeaveCriticalSection(&gDibBlitLock);
}
