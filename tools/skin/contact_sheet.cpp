// kuv_skin_sheet OUTPUT.png [GRAPHICS_LIBRARY]: one picture of every skin bitmap and program
// picture with its name, for review. The skin bitmaps are read from the graphics library when
// one is given (as the program loads them), else drawn from the catalogue. Large pictures are
// shown at half size, very tall ones cut into columns.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tools/skin/skin_art.h"

namespace {

// ---- PNG writing (stored deflate blocks) -----------------------------------------------------
uint32_t Crc(const uint8_t* p, size_t n, uint32_t crc = 0xFFFFFFFFu) {
  // The table is built on the first call and kept for later ones.
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = true;
  }
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 255] ^ (crc >> 8);
  // Returned without the final inversion, so a caller can pass the result back as crc to continue
  // over more data; Chunk applies the inversion.
  return crc;
}

// PNG stores numbers with the highest byte first: 2000 becomes 00 00 07 D0.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
}

void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  Put32(png, static_cast<uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so those two are joined first.
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  Put32(png, Crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}

bool WritePng(const char* path, int w, int h, const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(h) * (w * 3 + 1));
  for (int y = 0; y < h; ++y) {
    // Each PNG row starts with a filter byte; 0 means the pixels are stored unfiltered.
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + static_cast<size_t>(y) * w * 3, rgb.begin() + static_cast<size_t>(y + 1) * w * 3);
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  // Adler-32 of the uncompressed rows, which closes the zlib stream. Reducing at each step keeps
  // both sums far below 32 bits.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block has a 16-bit length, so the data is cut at 65535 bytes. The test for at == 0
  // gives even empty data one block, as the stream needs a final one.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    // The first byte is 1 on the last block only. The length follows, low byte first, then its
    // complement.
    z.push_back(at + n >= raw.size() ? 1 : 0);
    z.push_back(n & 255);
    z.push_back(n >> 8);
    z.push_back(~n & 255);
    z.push_back((~n >> 8) & 255);
    z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
    if (raw.empty()) break;
  }
  Put32(z, (b << 16) | a);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header;
  Put32(header, static_cast<uint32_t>(w));
  Put32(header, static_cast<uint32_t>(h));
  // 8 bits per channel, colour type 2 (RGB), then the standard compression and filter methods and
  // no interlacing.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}

// ---- Layout of the sheet ---------------------------------------------------------------------
constexpr int kSheetWidth = 2000, kGap = 8, kCaption = 14, kMaxPiece = 1100;

// One picture on the sheet. The first loop in main sets its size, the packing loop its position,
// and the drawing loop deletes its bitmap.
struct Piece {
  HBITMAP bitmap;
  std::string name;
  int scale;            // 1 full size, 2 half
  int columns;          // tall pictures are cut into this many columns
  int w, h;             // on the sheet, without the caption
  int x = 0, y = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kuv_skin_sheet OUTPUT.png [GRAPHICS_LIBRARY]\n");
    return 2;
  }
  HMODULE library = nullptr;
  if (argc > 2) {
    library = LoadLibraryExA(argv[2], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!library) {
      std::fprintf(stderr, "kuv_skin_sheet: cannot open %s\n", argv[2]);
      return 1;
    }
  }
  std::vector<Piece> pieces;
  std::vector<SkinBitmapSpec> specs = SkinCatalogue();
  for (const SkinBitmapSpec& s : ProgramResourceCatalogue()) specs.push_back(s);
  for (const SkinBitmapSpec& spec : specs) {
    // Recipes from SR_CURSOR on are drawn from the catalogue even when a library is given.
    HBITMAP bitmap = library && spec.recipe < SR_CURSOR
                         ? static_cast<HBITMAP>(LoadImageA(library, spec.name.c_str(), IMAGE_BITMAP, 0, 0,
                                                           LR_CREATEDIBSECTION))
                         : RenderSkinBitmap(spec);
    BITMAP bm{};
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) {
      std::fprintf(stderr, "kuv_skin_sheet: missing %s\n", spec.name.c_str());
      // A missing bitmap is reported and left out; the sheet is still made and the exit code does
      // not change.
      continue;
    }
    Piece p{bitmap, spec.name, 1, 1, bm.bmWidth, bm.bmHeight};
    // 500 x 500 stays at full size, 600 x 500 is halved.
    if (static_cast<long>(bm.bmWidth) * bm.bmHeight > 250000) p.scale = 2;
    const int sw = bm.bmWidth / p.scale, sh = bm.bmHeight / p.scale;
    // Rounds up. A 300 x 5000 bitmap is halved to 150 x 2500, which needs 3 columns of at most 834
    // rows and a width of 3 * 150 + 2 * 4 = 458.
    p.columns = std::max(1, (sh + kMaxPiece - 1) / kMaxPiece);
    p.w = std::max(sw * p.columns + (p.columns - 1) * 4, 8);
    p.h = (sh + p.columns - 1) / p.columns;
    pieces.push_back(p);
  }
  // Shelf packing.
  int x = kGap, y = kGap, shelf = 0;
  // Fills a row from left to right and starts the next below the tallest piece of the last. A slot
  // is at least 120 wide to leave room for the caption.
  for (Piece& p : pieces) {
    const int w = std::max(p.w, 120);
    if (x + w > kSheetWidth - kGap) {
      x = kGap;
      y += shelf + kGap;
      shelf = 0;
    }
    p.x = x;
    p.y = y;
    x += w + kGap;
    shelf = std::max(shelf, p.h + kCaption);
  }
  const int height = y + shelf + kGap;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kSheetWidth;
  // A positive height makes a bottom-up bitmap, so the copy to rgb below has to turn the rows
  // over.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP sheet = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HDC src = CreateCompatibleDC(nullptr);
  SelectObject(dc, sheet);
  RECT all{0, 0, kSheetWidth, height};
  HBRUSH back = CreateSolidBrush(RGB(120, 120, 124));
  FillRect(dc, &all, back);
  DeleteObject(back);
  HFONT font = CreateFontA(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  for (Piece& p : pieces) {
    RECT caption{p.x, p.y, p.x + std::max(p.w, 120), p.y + kCaption};
    std::string text = p.name + (p.scale == 2 ? " (1/2)" : "");
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &caption, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    HGDIOBJ old = SelectObject(src, p.bitmap);
    BITMAP bm{};
    GetObjectA(p.bitmap, sizeof bm, &bm);
    // Back in source pixels: the 300 x 5000 example has slices starting at 0, 1668 and 3336, the
    // last one 1664 rows high.
    const int columnHeight = p.h * p.scale;
    for (int c = 0; c < p.columns; ++c) {
      const int sy = c * columnHeight;
      const int sh = std::min(columnHeight, static_cast<int>(bm.bmHeight) - sy);
      if (sh <= 0) break;
      // The step of column width plus 4 must match the width computed for p.w, or columns would
      // run into the next piece.
      const int dx = p.x + c * (bm.bmWidth / p.scale + 4);
      StretchBlt(dc, dx, p.y + kCaption, bm.bmWidth / p.scale, sh / p.scale, src, 0, sy, bm.bmWidth, sh, SRCCOPY);
    }
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(src, old);
    DeleteObject(p.bitmap);
  }
  // GDI may still hold batched drawing; it must be finished before the pixels are read directly
  // through bits.
  GdiFlush();
  std::vector<uint8_t> rgb(static_cast<size_t>(kSheetWidth) * height * 3);
  // DIB rows are padded to a multiple of 4 bytes. At width 2000 a row is 6000 bytes and needs no
  // padding, but another width might.
  const int stride = (kSheetWidth * 3 + 3) & ~3;
  for (int row = 0; row < height; ++row) {
    const uint8_t* s = static_cast<const uint8_t*>(bits) + static_cast<size_t>(height - 1 - row) * stride;
    uint8_t* d = rgb.data() + static_cast<size_t>(row) * kSheetWidth * 3;
    for (int col = 0; col < kSheetWidth; ++col) {
      // The DIB stores blue, green, red; PNG wants red first.
      d[col * 3] = s[col * 3 + 2];
      d[col * 3 + 1] = s[col * 3 + 1];
      d[col * 3 + 2] = s[col * 3];
    }
  }
  DeleteDC(src);
  // The sheet and the font are still selected into dc, so it is deleted before them.
  DeleteDC(dc);
  DeleteObject(sheet);
  DeleteObject(font);
  if (library) FreeLibrary(library);
  if (!WritePng(argv[1], kSheetWidth, height, rgb)) {
    std::fprintf(stderr, "kuv_skin_sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("kuv_skin_sheet: %zu bitmaps, %d x %d\n", pieces.size(), kSheetWidth, height);
  return 0;
}
