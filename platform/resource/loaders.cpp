// Loading resources: bitmaps, images from files, strings, cursors and icons.
#include <cstring>

#include "gdi/bitmap_decode.h"
#include "gdi/gdi_internal.h"
#include "resource/resource_internal.h"

using namespace kuv::res;
using namespace kuv::gdi;

namespace {

// The returned pointer points into the vector that keep holds, so keep must live as long as the
// entry is used. The type has to be an integer id, as it is compared by value.
const Entry* Lookup(HINSTANCE module, LPCSTR name, LPCSTR type,
                    std::shared_ptr<const std::vector<Entry>>& keep) {
  keep = EntriesOf(module);
  const Entry* e = keep ? Find(*keep, name, (uint32_t)(uintptr_t)type) : nullptr;
  if (!e) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return e;
}

HBITMAP DecodeToBitmap(const uint8_t* data, size_t size, bool dib) {
  DecodedBitmap d;
  if (!DecodeBmp(data, size, d)) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  return BitmapFromDecoded(d, dib);
}

// The top byte is made unsigned before the shift, since a value of 0x80 or more would otherwise
// run into the sign bit of an int.
uint32_t Rd32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t Rd16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

// A .cur or .ico image: the first image of the directory, a DIB twice as high as the image
// (colour rows, then the 1-bit transparency mask).
HANDLE DecodeCursor(const uint8_t* d, size_t size, bool icon) {
  // At least the 6-byte header and one 16-byte directory entry must be there. Type 1 is an icon,
  // type 2 a cursor.
  if (size < 6 + 16 || Rd16(d) != 0 || (Rd16(d + 2) != 1 && Rd16(d + 2) != 2) || Rd16(d + 4) == 0) return nullptr;
  bool isCursor = Rd16(d + 2) == 2;
  const uint8_t* e = d + 6;
  uint32_t bytes = Rd32(e + 8), offset = Rd32(e + 12);
  // Subtracting after the offset check avoids a 32-bit sum that could wrap. Forty bytes is the
  // smallest bitmap header read below.
  if (offset > size || bytes > size - offset || bytes < 40) return nullptr;
  const uint8_t* img = d + offset;
  int32_t w = (int32_t)Rd32(img + 4), h2 = (int32_t)Rd32(img + 8);
  uint16_t bpp = Rd16(img + 14);
  // The height covers both halves, so its limit is twice that of the width and it must be even.
  if (Rd32(img) < 40 || w <= 0 || w > 256 || h2 <= 0 || h2 > 512 || (h2 & 1)) return nullptr;
  int h = h2 / 2;
  // Decode the colour half by presenting a header with the real height.
  std::vector<uint8_t> dib(img, img + bytes);
  // Only the copy gets the halved height, 64 becoming 32 for example; img stays as it was for the
  // mask. Two bytes are enough, as h is at most 256.
  dib[8] = (uint8_t)h, dib[9] = (uint8_t)(h >> 8), dib[10] = 0, dib[11] = 0;
  DecodedBitmap colour;
  if (!DecodeBmp(dib.data(), dib.size(), colour)) return nullptr;
  // A colour count of 0 means the full palette: at 4 bits per pixel, 16 colours of 4 bytes, 64
  // bytes in all.
  size_t paletteSize = bpp <= 8 ? (size_t)(Rd32(img + 32) ? Rd32(img + 32) : (1u << bpp)) * 4 : 0;
  // Rows are padded to 4 bytes. An image 32 pixels wide at 4 bits has 16-byte colour rows and
  // 4-byte mask rows.
  size_t xorStride = ((size_t)w * bpp + 31) / 32 * 4, andStride = ((size_t)w + 31) / 32 * 4;
  size_t andAt = Rd32(img) + paletteSize + xorStride * h;
  // A missing or cut-off mask is no error: the image is then fully opaque.
  bool hasMask = andAt <= bytes && andStride * h <= bytes - andAt;
  auto c = std::make_shared<CursorObj>();
  c->kind = K_CURSOR;
  c->icon = icon;
  c->width = w;
  c->height = h;
  // Only in a cursor do these two entry fields hold the hot spot; an icon gets its centre instead.
  c->hotX = isCursor ? Rd16(e + 4) : w / 2;
  c->hotY = isCursor ? Rd16(e + 6) : h / 2;
  c->pixels.resize((size_t)w * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      bool transparent = false;
      if (hasMask) {
        // The mask is stored bottom row first, so y = 0 reads its last row.
        const uint8_t* row = img + andAt + (size_t)(h - 1 - y) * andStride;
        // The leftmost pixel is the top bit of its byte: x = 10 is bit 5 of byte 1.
        transparent = (row[x >> 3] >> (7 - (x & 7))) & 1;
      }
      c->pixels[(size_t)y * w + x] = transparent ? 0 : 0xFF000000u | colour.pixels[(size_t)y * w + x];
    }
  return (HANDLE)AddObject(c);
}

// Makes each stock object on first request and hands out the same handle from then on, with
// separate handles for cursor and icon. The objects carry a stockId and no pixels.
HANDLE StockCursor(LPCSTR name, bool icon) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  int id = (int)(uintptr_t)name;
  static const int cursors[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643, 32644, 32645, 32646, 32648, 32649, 32650};
  static HANDLE handles[2][sizeof cursors / sizeof cursors[0]];
  static std::mutex lock;
  std::lock_guard<std::mutex> g(lock);
  for (size_t i = 0; i < sizeof cursors / sizeof cursors[0]; i++) {
    if (cursors[i] != id || (icon && id != 32512)) continue;
    HANDLE& h = handles[icon][i];
    if (!h) {
      auto c = std::make_shared<CursorObj>();
      c->kind = K_CURSOR;
      c->stock = true;
      c->icon = icon;
      c->stockId = id;
      c->width = c->height = 32;
      h = (HANDLE)AddObject(c);
    }
    return h;
  }
  return nullptr;
}

HANDLE LoadCursorOrIcon(HINSTANCE module, LPCSTR name, bool icon) {
  if (!module) return StockCursor(name, icon);
  std::shared_ptr<const std::vector<Entry>> keep;
  const Entry* e = Lookup(module, name, icon ? RT_ICON : RT_CURSOR, keep);
  if (!e) return nullptr;
  HANDLE h = DecodeCursor(e->data(), e->length, icon);
  // DecodeCursor reports failure by null alone, so the error is set here.
  if (!h) SetLastError(ERROR_BAD_FORMAT);
  return h;
}

}  // namespace

HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name) {
  std::shared_ptr<const std::vector<Entry>> keep;
  if (!module) return nullptr;  // no system bitmaps
  const Entry* e = Lookup(module, name, RT_BITMAP, keep);
  return e ? DecodeToBitmap(e->data(), e->length, false) : nullptr;
}

// The two unnamed sizes are ignored: an image keeps the size it is stored with.
HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int, int, UINT flags) {
  if (!name) return nullptr;
  if (flags & LR_LOADFROMFILE) {
    std::vector<uint8_t> file;
    // An integer id cannot be a path, and must be ruled out before the name is read as text.
    if (IS_INTRESOURCE(name) || !ReadWholeFile(name, file)) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    if (type == IMAGE_BITMAP) return DecodeToBitmap(file.data(), file.size(), flags & LR_CREATEDIBSECTION);
    // The requested type decides whether the object is an icon; the file's own type only decides
    // where the hot spot comes from.
    if (type == IMAGE_CURSOR || type == IMAGE_ICON) return DecodeCursor(file.data(), file.size(), type == IMAGE_ICON);
    return nullptr;
  }
  switch (type) {
    case IMAGE_BITMAP: {
      if (!module) return nullptr;
      std::shared_ptr<const std::vector<Entry>> keep;
      const Entry* e = Lookup(module, name, RT_BITMAP, keep);
      return e ? DecodeToBitmap(e->data(), e->length, flags & LR_CREATEDIBSECTION) : nullptr;
    }
    case IMAGE_CURSOR: return LoadCursorOrIcon(module, name, false);
    case IMAGE_ICON: return LoadCursorOrIcon(module, name, true);
    default: return nullptr;
  }
}

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int max) {
  if (!buffer || max <= 0) return 0;
  // Emptied first, so that a failed lookup leaves a valid empty string.
  buffer[0] = 0;
  if (id == 0 || id > 0xFFFF) return 0;
  std::shared_ptr<const std::vector<Entry>> keep;
  const Entry* e = Lookup(module, MAKEINTRESOURCE(id), RT_STRING, keep);
  if (!e) return 0;
  // One byte is kept for the terminator: with max 10, a string of 12 is cut to 9 characters and 9
  // is returned.
  int n = (int)std::min<uint32_t>(e->length, (uint32_t)(max - 1));
  memcpy(buffer, e->data(), (size_t)n);
  buffer[n] = 0;
  return n;
}

HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name) { return (HCURSOR)LoadCursorOrIcon(module, name, false); }
HICON LoadIconA(HINSTANCE module, LPCSTR name) { return (HICON)LoadCursorOrIcon(module, name, true); }

// Cursors and icons are the same kind of object, so either destroy call accepts either handle.
static BOOL DestroyCursorObject(HANDLE h) {
  auto c = Find<CursorObj>(h, K_CURSOR);
  if (!c) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Stock objects report success but stay, because StockCursor keeps their handles and would go on
  // giving them out.
  if (c->stock) return TRUE;
  return RemoveObject(h) ? TRUE : FALSE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyCursorObject(cursor); }
BOOL DestroyIcon(HICON icon) { return DestroyCursorObject(icon); }

BOOL KuvGetCursorInfo(HCURSOR cursor, KUV_CURSOR_INFO* info) {
  auto c = Find<CursorObj>(cursor, K_CURSOR);
  if (!c || !info) return FALSE;
  info->stockId = c->stockId;
  info->hotX = c->hotX;
  info->hotY = c->hotY;
  info->width = c->width;
  info->height = c->height;
  // The pixels still belong to the cursor: the pointer must not be freed or used after the cursor
  // is destroyed. Stock cursors have none and give null.
  info->pixels = c->pixels.empty() ? nullptr : c->pixels.data();
  return TRUE;
}
