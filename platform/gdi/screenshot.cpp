// Screenshots: reading a DC's pixels and writing them as BMP or PNG files.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "gdi/gdi_internal.h"
#include "win32_gdi_testing.h"

using namespace kuv::gdi;

namespace {

// Lowest byte first, as BMP headers need. PNG lengths and checksums are highest byte first and go
// through Put32BE.
void Put32LE(std::vector<BYTE>& b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back((BYTE)(v >> (8 * i)));
}
void Put16LE(std::vector<BYTE>& b, uint16_t v) {
  b.push_back((BYTE)v);
  b.push_back((BYTE)(v >> 8));
}
void Put32BE(std::vector<BYTE>& b, uint32_t v) {
  for (int i = 3; i >= 0; i--) b.push_back((BYTE)(v >> (8 * i)));
}

// Passing an earlier result as crc continues the checksum over further bytes, because the
// inversion on entry undoes the one on exit.
uint32_t Crc32(const BYTE* p, size_t n, uint32_t crc = 0) {
  static uint32_t table[256];
  // The table is filled by this static's initializer, which the language runs once even when
  // several threads make the first call together.
  static bool ready = [] {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return true;
  }();
  (void)ready;
  crc = ~crc;
  for (size_t i = 0; i < n; i++) crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
  return ~crc;
}

// Appends one PNG chunk: length, four-letter type, data, CRC. The length counts the data alone,
// while the CRC covers type and data, hence the start mark taken after the length. The 13 data
// bytes of IHDR therefore take 25 bytes in the file.
void Chunk(std::vector<BYTE>& out, const char* type, const std::vector<BYTE>& data) {
  Put32BE(out, (uint32_t)data.size());
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32BE(out, Crc32(out.data() + start, out.size() - start));
}

// Only all-lower or all-upper case matches; a name ending in ".Png" is saved as BMP.
bool IsPng(LPCSTR path) {
  size_t n = strlen(path);
  return n >= 4 && (strcmp(path + n - 4, ".png") == 0 || strcmp(path + n - 4, ".PNG") == 0);
}

BOOL SavePixels(const std::vector<DWORD>& px, int w, int h, LPCSTR path) {
  std::vector<BYTE> file;
  // The null test must come first, since IsPng measures the string.
  if (!path || !(IsPng(path) ? KuvEncodePng(px.data(), w, h, file) : KuvEncodeBmp(px.data(), w, h, file)))
    return FALSE;
  return KuvWriteFileReplacing(path, file.data(), file.size());
}

}  // namespace

// Returns the pixels top row first, width words per row without padding. Width and height describe
// the part actually read, which can be smaller than the rectangle asked for; on failure the
// outputs keep their old values.
BOOL KuvReadDcPixels(HDC hdc, const RECT* rect, std::vector<DWORD>& pixels, int& width, int& height) {
  auto dc = FindDc(hdc);
  if (!dc) return FALSE;
  std::lock_guard<std::mutex> g(dc->lock);
  // The flag is changed and restored under the DC's lock, and restored before the result is
  // tested, so a failed resolve does not leave the DC unclipped.
  bool hadClip = dc->hasClip;
  dc->hasClip = false;  // everything the DC covers, whatever its clip
  Target t;
  bool ok = ResolveTarget(*dc, t);
  dc->hasClip = hadClip;
  if (!ok) return FALSE;
  RECT r = t.clip;
  if (rect) {
    // Moves the request from DC to surface coordinates before clipping. With origin (0, 0) and a
    // 100 x 80 area, {90, 70, 120, 100} yields 10 x 10 pixels.
    RECT want{rect->left + t.ox, rect->top + t.oy, rect->right + t.ox, rect->bottom + t.oy};
    if (!ClipRect(r, want)) return FALSE;
  } else if (r.left >= r.right || r.top >= r.bottom) {
    return FALSE;
  }
  width = r.right - r.left;
  height = r.bottom - r.top;
  pixels.resize((size_t)width * height);
  // DC lock first, surface lock second, the same order Drawing uses; reversing it in one place
  // could deadlock.
  std::lock_guard<std::mutex> s(t.surface->lock);
  for (int y = 0; y < height; y++) LoadRow(*t.surface, r.left, r.top + y, width, &pixels[(size_t)y * width]);
  return TRUE;
}

BOOL KuvEncodeBmp(const DWORD* px, int w, int h, std::vector<BYTE>& out) {
  if (!px || w <= 0 || h <= 0 || w > 32767 || h > 32767) return FALSE;
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives (15 + 3) & ~3 = 16. At the
  // largest sides allowed the image size still fits in 32 bits.
  uint32_t stride = ((uint32_t)w * 3 + 3) & ~3u, image = stride * (uint32_t)h;
  out.clear();
  out.push_back('B');
  out.push_back('M');
  // The pixels start after a 14-byte file header and a 40-byte info header, 54 bytes in all.
  Put32LE(out, 54 + image);
  Put32LE(out, 0);
  Put32LE(out, 54);
  Put32LE(out, 40);
  Put32LE(out, (uint32_t)w);
  Put32LE(out, (uint32_t)h);
  Put16LE(out, 1);
  Put16LE(out, 24);
  Put32LE(out, BI_RGB);
  Put32LE(out, image);
  Put32LE(out, 3780);  // 96 dpi
  Put32LE(out, 3780);
  Put32LE(out, 0);
  Put32LE(out, 0);
  // A positive height in the header means the bottom row comes first, so the rows are written in
  // reverse.
  for (int y = h - 1; y >= 0; y--) {
    size_t start = out.size();
    for (int x = 0; x < w; x++) {
      DWORD p = px[(size_t)y * w + x];
      out.push_back((BYTE)p);
      out.push_back((BYTE)(p >> 8));
      out.push_back((BYTE)(p >> 16));
    }
    out.resize(start + stride, 0);
  }
  return TRUE;
}

BOOL KuvEncodePng(const DWORD* px, int w, int h, std::vector<BYTE>& out) {
  if (!px || w <= 0 || h <= 0 || w > 32767 || h > 32767) return FALSE;
  // Raw scan lines: filter byte 0, then R, G, B.
  std::vector<BYTE> raw;
  raw.reserve((size_t)h * (1 + 3 * (size_t)w));
  for (int y = 0; y < h; y++) {
    raw.push_back(0);
    for (int x = 0; x < w; x++) {
      DWORD p = px[(size_t)y * w + x];
      raw.push_back((BYTE)(p >> 16));
      raw.push_back((BYTE)(p >> 8));
      raw.push_back((BYTE)p);
    }
  }
  // zlib stream of stored blocks with its Adler-32.
  std::vector<BYTE> z{0x78, 0x01};
  size_t pos = 0;
  do {
    // A stored block holds its length in 16 bits, so the data is cut into pieces of at most 65535
    // bytes. Each piece carries a last-block flag, its length and the length's complement.
    size_t n = std::min<size_t>(65535, raw.size() - pos);
    bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    Put16LE(z, (uint16_t)n);
    Put16LE(z, (uint16_t)~n);
    z.insert(z.end(), raw.begin() + (ptrdiff_t)pos, raw.begin() + (ptrdiff_t)(pos + n));
    pos += n;
  } while (pos < raw.size());
  uint32_t a = 1, b = 0;
  // Adler-32 runs over the uncompressed bytes, not over the block headers. Reducing at each step
  // keeps both sums below 65521, so they pack into two 16-bit halves.
  for (BYTE c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Put32BE(z, b << 16 | a);
  out.assign({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
  std::vector<BYTE> ihdr;
  Put32BE(ihdr, (uint32_t)w);
  Put32BE(ihdr, (uint32_t)h);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter method, no interlace
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return TRUE;
}

BOOL KuvSaveDcImage(HDC hdc, const RECT* rect, LPCSTR path) {
  std::vector<DWORD> px;
  int w, h;
  if (!KuvReadDcPixels(hdc, rect, px, w, h)) return FALSE;
  return SavePixels(px, w, h, path);
}

BOOL KuvSaveBitmapImage(HBITMAP bitmap, LPCSTR path) {
  auto bm = Find<BitmapObj>(bitmap, K_BITMAP);
  if (!bm) return FALSE;
  Surface& s = *bm->surface;
  std::vector<DWORD> px((size_t)s.width * s.height);
  {
    std::lock_guard<std::mutex> g(s.lock);
    for (int y = 0; y < s.height; y++) LoadRow(s, 0, y, s.width, &px[(size_t)y * s.width]);
  }
  return SavePixels(px, s.width, s.height, path);
}
