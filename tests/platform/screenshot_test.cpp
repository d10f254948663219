// Screenshots: DC pixels read out and written as BMP and PNG files that decode to the same pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "win32.h"
#include "win32_gdi_testing.h"

namespace fs = std::filesystem;

namespace {

// Reads a big-endian number, the byte order PNG uses. The casts through uint8_t keep a byte of
// 0x80 or more from sign-extending into the higher bits.
uint32_t Be32(const std::string& s, size_t at) {
  return (uint32_t)(uint8_t)s[at] << 24 | (uint32_t)(uint8_t)s[at + 1] << 16 | (uint32_t)(uint8_t)s[at + 2] << 8 |
         (uint8_t)s[at + 3];
}

// The scan lines of a PNG written with stored deflate blocks (the only kind the writer makes).
std::string PngRows(const std::string& png, uint32_t& w, uint32_t& h) {
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
  w = Be32(png, 16);
  h = Be32(png, 20);
  size_t at = 8;
  std::string z;
  while (at + 8 <= png.size()) {
    uint32_t len = Be32(png, at);
    std::string type = png.substr(at + 4, 4);
    if (type == "IDAT") z += png.substr(at + 8, len);
    // Besides its data a chunk has 12 bytes: length, type and a CRC, which is stepped over
    // unchecked.
    at += 12 + len;
  }
  std::string raw;
  // Skips the two-byte zlib header. Each block then starts with 5 bytes: a flag byte whose low bit
  // marks the last block, the length with its low byte first, and the length's complement.
  size_t p = 2;
  for (;;) {
    bool last = z[p] & 1;
    size_t n = (uint8_t)z[p + 1] | (uint8_t)z[p + 2] << 8;
    raw += z.substr(p + 5, n);
    p += 5 + n;
    if (last) break;
  }
  return raw;
}

}  // namespace

TEST(Screenshot, BmpAndPngHoldTheDcPixels) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(dc, 7, 3);
  HGDIOBJ old = SelectObject(dc, bm);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 7; x++) SetPixel(dc, x, y, RGB(x * 30, y * 80, 5));
  fs::path dir = fs::temp_directory_path() / ("kuv_shot_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);

  ASSERT_TRUE(KuvSaveDcImage(dc, nullptr, (dir / "a.bmp").c_str()));
  HBITMAP back = (HBITMAP)LoadImage(nullptr, (dir / "a.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  ASSERT_NE(back, nullptr);
  HDC bdc = CreateCompatibleDC(nullptr);
  HGDIOBJ bold = SelectObject(bdc, back);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 7; x++) EXPECT_EQ(GetPixel(bdc, x, y), RGB(x * 30, y * 80, 5));

  RECT part{2, 1, 5, 3};
  ASSERT_TRUE(KuvSaveDcImage(dc, &part, (dir / "b.png").c_str()));
  std::ifstream f(dir / "b.png", std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  uint32_t w = 0, h = 0;
  std::string rows = PngRows(s.str(), w, h);
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(h, 2u);
  // The rectangle excludes its right and bottom edges, so it is 3 by 2 pixels. A row is a filter
  // byte plus 3 pixels of 3 bytes, 10 in all; the last pixel of the second row starts at 10 + 1 +
  // 2 * 3 = 17.
  ASSERT_EQ(rows.size(), 2u * (1 + 3 * 3));
  EXPECT_EQ((uint8_t)rows[1], 60);   // (2, 1): red
  EXPECT_EQ((uint8_t)rows[2], 80);   //         green
  EXPECT_EQ((uint8_t)rows[10 + 7], 120);  // (4, 2): red of the last pixel of the second row

  std::vector<DWORD> px;
  int pw, ph;
  EXPECT_TRUE(KuvReadDcPixels(dc, &part, px, pw, ph));
  // Red is in the high byte here (60, 80, 5 give 0x3C, 0x50, 0x05), the reverse of the order RGB
  // builds.
  EXPECT_EQ(px[0], 0x3C5005u);
  RECT outside{10, 10, 20, 20};
  EXPECT_FALSE(KuvReadDcPixels(dc, &outside, px, pw, ph));

  SelectObject(bdc, bold);
  DeleteDC(bdc);
  DeleteObject(back);
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  // The DC was deleted above, so there is nothing to read and the save has to report failure.
  EXPECT_FALSE(KuvSaveDcImage(dc, nullptr, (dir / "c.bmp").c_str()));
  fs::remove_all(dir);
}
