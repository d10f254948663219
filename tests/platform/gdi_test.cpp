// Software GDI: bitmap records, blits and raster operations, brushes, pens, shapes, handles
// and drawing from several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "win32.h"

namespace {

// A memory DC holding a bottom-up 32-bit DIB section.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  // The bitmap the DC was created with. It has to be selected back before bm is deleted, because
  // deleting a selected bitmap is refused.
  HGDIOBJ old = nullptr;
  // Points into the bitmap's own pixel memory, so it is valid only as long as bm exists.
  void* bits = nullptr;
  Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255), int bpp = 32) {
    BITMAPINFO bi{};
    // A positive height makes the rows bottom-up: the first row in memory is the lowest on the
    // canvas.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, (WORD)bpp, BI_RGB, 0, 0, 0, 0, 0};
    dc = CreateCompatibleDC(nullptr);
    bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bm);
    HBRUSH b = CreateSolidBrush(fill);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, b);
    // FillRect takes the brush as an argument without selecting it, so it can be deleted at once.
    DeleteObject(b);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  // One character per pixel of a row: '#' for the given colour, '.' otherwise.
  std::string Row(int y, int x0, int x1, COLORREF ink) const {
    std::string s;
    // x1 is excluded, so the string has x1 - x0 characters.
    for (int x = x0; x < x1; x++) s += At(x, y) == ink ? '#' : '.';
    return s;
  }
};

const COLORREF kRed = RGB(255, 0, 0), kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);

}  // namespace

TEST(GdiBitmap, DibSectionRecordsFollowTheRowRules) {
  // Rows are padded to a multiple of 4 bytes. Five pixels of 24 bits take 15 bytes and become 16,
  // seven take 21 and become 24, while 32-bit rows need no padding.
  struct Case { int w, h, bpp, rowBytes; } cases[] = {
      {1, 1, 24, 4}, {3, 2, 24, 12}, {4, 2, 24, 12}, {5, 3, 24, 16}, {7, 1, 24, 24}, {5, 2, 32, 20}};
  for (const Case& c : cases) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), c.w, c.h, 1, (WORD)c.bpp, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bm, nullptr);
    BITMAP rec{};
    EXPECT_EQ(GetObject(bm, sizeof rec, &rec), (int)sizeof(BITMAP));
    EXPECT_EQ(rec.bmType, 0);
    EXPECT_EQ(rec.bmWidth, c.w);
    EXPECT_EQ(rec.bmHeight, c.h);
    EXPECT_EQ(rec.bmWidthBytes, c.rowBytes) << c.w << "x" << c.bpp;
    EXPECT_EQ(rec.bmPlanes, 1);
    EXPECT_EQ(rec.bmBitsPixel, c.bpp);
    // The record must give the same address that CreateDIBSection handed out.
    EXPECT_EQ(rec.bmBits, bits);
    DIBSECTION ds{};
    EXPECT_EQ(GetObject(bm, sizeof ds, &ds), (int)sizeof(DIBSECTION));
    EXPECT_EQ(ds.dsBmih.biHeight, c.h);
    DeleteObject(bm);
  }
  // With 8-byte pointers the numeric fields take 20 bytes, 4 bytes of padding follow, and bmBits
  // fills the last 8.
  static_assert(sizeof(BITMAP) == 32);
}

TEST(GdiBitmap, DeviceBitmapsReportWordRowsAndNoBits) {
  Canvas c(4, 4);
  // These rows are padded to 2 bytes, not 4. Thirteen one-bit pixels fit in 2 bytes, seventeen
  // need 3 and become 4, and three 24-bit pixels need 9 and become 10.
  struct Case { HBITMAP bm; int w, bpp, rowBytes; } cases[] = {
      {CreateCompatibleBitmap(c.dc, 5, 3), 5, 32, 20},
      {CreateBitmap(13, 2, 1, 1, nullptr), 13, 1, 2},
      {CreateBitmap(17, 2, 1, 1, nullptr), 17, 1, 4},
      {CreateBitmap(3, 1, 1, 24, nullptr), 3, 24, 10}};
  for (const Case& k : cases) {
    BITMAP rec{};
    ASSERT_EQ(GetObject(k.bm, sizeof rec, &rec), (int)sizeof(BITMAP));
    EXPECT_EQ(rec.bmWidth, k.w);
    EXPECT_EQ(rec.bmBitsPixel, k.bpp);
    EXPECT_EQ(rec.bmWidthBytes, k.rowBytes);
    EXPECT_EQ(rec.bmBits, nullptr);
    DeleteObject(k.bm);
  }
}

TEST(GdiBitmap, DibRowsAreBottomUp) {
  Canvas c(3, 2, kWhite, 24);
  uint8_t* bits = (uint8_t*)c.bits;
  // A pixel is stored as blue, green, red, so 0x30 is the blue part.
  bits[0] = 0x30, bits[1] = 0x20, bits[2] = 0x10;  // first row in memory: the bottom row
  EXPECT_EQ(c.At(0, 1), RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(c.At(0, 0), kWhite);
  SetPixel(c.dc, 2, 0, RGB(1, 2, 3));
  const uint8_t* top = bits + 12;  // rows of 9 bytes padded to 12
  // Pixel 2 starts at byte 6 of its row: blue 3 is there and red 1 two bytes further on.
  EXPECT_EQ(top[6], 3);
  EXPECT_EQ(top[8], 1);
}

TEST(GdiBlit, RasterOperations) {
  // The three colours mix set and clear bits differently, so the operations give distinct results.
  // For SRCERASE, S & ~D is 0x0C, 0xA0, 0x44 in red, green and blue. The 0xFFFFFF masks in the
  // table clear the top byte, which ~ would set and a COLORREF leaves at zero.
  const COLORREF D = RGB(0xF0, 0x0F, 0x33), S = RGB(0xCC, 0xAA, 0x55), P = RGB(0x81, 0x18, 0x7E);
  auto px = [](COLORREF c) { return c; };
  struct Case { DWORD rop; COLORREF expect; const char* name; } cases[] = {
      {SRCCOPY, S, "SRCCOPY"},
      {SRCPAINT, px(S | D), "SRCPAINT"},
      {SRCAND, px(S & D), "SRCAND"},
      {SRCINVERT, px(S ^ D), "SRCINVERT"},
      {SRCERASE, px(S & ~D & 0xFFFFFF), "SRCERASE"},
      {NOTSRCCOPY, px(~S & 0xFFFFFF), "NOTSRCCOPY"},
      {MERGECOPY, px(S & P), "MERGECOPY"},
      {DSTINVERT, px(~D & 0xFFFFFF), "DSTINVERT"},
      {PATCOPY, P, "PATCOPY"},
      {PATINVERT, px(P ^ D), "PATINVERT"},
      {BLACKNESS, kBlack, "BLACKNESS"},
      {WHITENESS, kWhite, "WHITENESS"},
  };
  Canvas src(2, 2, S);
  for (const Case& k : cases) {
    // A new destination for each operation, since the result depends on the pixel that was there
    // before.
    Canvas dst(3, 3, D);
    HBRUSH b = CreateSolidBrush(P);
    HGDIOBJ ob = SelectObject(dst.dc, b);
    // One pixel in the middle of a 3 x 3 surface, so that writing too far in either direction
    // shows up in the corners.
    EXPECT_TRUE(BitBlt(dst.dc, 1, 1, 1, 1, src.dc, 0, 0, k.rop)) << k.name;
    EXPECT_EQ(dst.At(1, 1), k.expect) << k.name;
    EXPECT_EQ(dst.At(0, 0), D) << k.name << " touched outside";
    EXPECT_EQ(dst.At(2, 2), D) << k.name << " touched outside";
    SelectObject(dst.dc, ob);
    DeleteObject(b);
  }
}

TEST(GdiBlit, ClipsToSourceAndCopiesOverlapsInOrder) {
  Canvas src(4, 4, kRed);
  Canvas dst(8, 1, kWhite);
  // Source area runs 2 pixels past the source's right edge: only 2 pixels arrive.
  BitBlt(dst.dc, 0, 0, 4, 1, src.dc, 2, 0, SRCCOPY);
  EXPECT_EQ(dst.Row(0, 0, 8, kRed), "##......");

  Canvas strip(6, 1, kWhite);
  for (int x = 0; x < 6; x++) SetPixel(strip.dc, x, 0, RGB(x, 0, 0));
  // Source and destination overlap. A plain left-to-right copy would read pixels it had just
  // written and spread pixel 0 over the whole strip.
  BitBlt(strip.dc, 1, 0, 5, 1, strip.dc, 0, 0, SRCCOPY);  // scroll right by one
  for (int x = 1; x < 6; x++) EXPECT_EQ(strip.At(x, 0), RGB(x - 1, 0, 0));

  Canvas col(1, 6, kWhite);
  for (int y = 0; y < 6; y++) SetPixel(col.dc, 0, y, RGB(y, 0, 0));
  // The same overlap between rows, where the order in which rows are copied matters.
  BitBlt(col.dc, 0, 1, 1, 5, col.dc, 0, 0, SRCCOPY);  // scroll down by one
  for (int y = 1; y < 6; y++) EXPECT_EQ(col.At(0, y), RGB(y - 1, 0, 0));
}

TEST(GdiBlit, BetweenFormatsAndMonochrome) {
  Canvas c24(4, 2, kWhite, 24);
  Canvas c32(4, 2, RGB(10, 20, 30));
  BitBlt(c24.dc, 0, 0, 4, 2, c32.dc, 0, 0, SRCCOPY);
  // The last pixel of the last row is checked, which lies at a different byte offset in each
  // format.
  EXPECT_EQ(c24.At(3, 1), RGB(10, 20, 30));

  // Monochrome source: 0 bits take the text colour, 1 bits the background colour.
  const BYTE rows[4] = {0xA0, 0, 0x50, 0};  // 1010 / 0101, WORD-aligned rows
  // The highest bit is the leftmost pixel: 0xA0 starts with 1010, so pixels 0 and 2 of the top row
  // are 1. The second byte of each row is only padding.
  HBITMAP mono = CreateBitmap(4, 2, 1, 1, rows);
  HDC mdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mdc, mono);
  // The two colours are taken from the destination DC, so they are set on c32 and not on mdc.
  SetTextColor(c32.dc, kRed);
  SetBkColor(c32.dc, RGB(0, 0, 255));
  BitBlt(c32.dc, 0, 0, 4, 2, mdc, 0, 0, SRCCOPY);
  EXPECT_EQ(c32.At(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(c32.At(1, 0), kRed);
  EXPECT_EQ(c32.At(0, 1), kRed);
  EXPECT_EQ(c32.At(1, 1), RGB(0, 0, 255));
  SelectObject(mdc, old);
  DeleteObject(mono);
  DeleteDC(mdc);
}

TEST(GdiBlit, StretchScalesAndMirrors) {
  Canvas src(2, 1, kWhite);
  SetPixel(src.dc, 0, 0, kRed);
  Canvas dst(4, 2, kWhite);
  // Twice the size in both directions: each source pixel covers a 2 x 2 block.
  StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(dst.Row(0, 0, 4, kRed), "##..");
  EXPECT_EQ(dst.Row(1, 0, 4, kRed), "##..");
  // A negative width runs left from x = 4 and covers pixels 3 down to 0, so the red source pixel
  // ends up on the right.
  StretchBlt(dst.dc, 4, 0, -4, 1, src.dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(dst.Row(0, 0, 4, kRed), "..##");
}

TEST(GdiBrush, PatternTilesFromTheDcOrigin) {
  // 2 x 2 checker: red at (0, 0) and (1, 1).
  Canvas pat(2, 2, kWhite);
  SetPixel(pat.dc, 0, 0, kRed);
  SetPixel(pat.dc, 1, 1, kRed);
  HBRUSH brush = CreatePatternBrush(pat.bm);
  Canvas c(6, 2, kBlack);
  // The rectangle starts at an odd x on purpose. Tiling from its own corner would give a different
  // row from tiling from the DC origin.
  RECT r{1, 0, 6, 2};
  FillRect(c.dc, &r, brush);
  EXPECT_EQ(c.Row(0, 0, 6, kRed), "..#.#.");  // x = 0 would be red: tiling starts at the DC origin
  EXPECT_EQ(c.Row(1, 0, 6, kRed), ".#.#.#");
  // With the origin at x = 1 the pattern moves one pixel right, so row 0 is now red at odd x.
  SetBrushOrgEx(c.dc, 1, 0, nullptr);
  FillRect(c.dc, &r, brush);
  EXPECT_EQ(c.Row(0, 0, 6, kRed), ".#.#.#");
  DeleteObject(brush);
}

TEST(GdiBrush, SystemColourValuesAndStockObjects) {
  Canvas c(2, 1, kBlack);
  RECT r{0, 0, 2, 1};
  // A system colour index plus one may stand in for a brush handle. The added one keeps index 0
  // from looking like a null handle.
  FillRect(c.dc, &r, (HBRUSH)(COLOR_WINDOW + 1));
  EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_WINDOW));
  FillRect(c.dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(c.At(1, 0), kBlack);
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));  // harmless
  // Painting with another stock brush still works after the attempt to delete one.
  FillRect(c.dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(c.At(1, 0), kWhite);
}

TEST(GdiPen, LinesLeaveOutTheEndPoint) {
  struct Case { int x0, y0, x1, y1; std::vector<std::string> rows; } cases[] = {
      {0, 0, 4, 0, {"####..", "......"}},
      {5, 1, 1, 1, {"......", "..####"}},
      {0, 0, 3, 3, {"#.....", ".#....", "..#...", "......"}},
      {1, 3, 1, 0, {"......", ".#....", ".#....", ".#...."}},
  };
  for (const Case& k : cases) {
    Canvas c(6, (int)k.rows.size(), kWhite);
    MoveToEx(c.dc, k.x0, k.y0, nullptr);
    // Drawn with the DC's initial pen, black and one pixel wide. In the second case the line runs
    // from x = 5 down to 2 and leaves the end point 1 white.
    LineTo(c.dc, k.x1, k.y1);
    for (size_t y = 0; y < k.rows.size(); y++)
      EXPECT_EQ(c.Row((int)y, 0, 6, kBlack), k.rows[y]) << k.x0 << "," << k.y0 << " row " << y;
    POINT p;
    // MoveToEx hands back the position it replaces, which is how the point left by LineTo is read.
    MoveToEx(c.dc, 0, 0, &p);
    EXPECT_EQ(p.x, k.x1);  // the current position moved to the end point
  }
}

TEST(GdiPen, XorLinesDrawnTwiceRestoreThePixels) {
  Canvas c(6, 2, RGB(0x10, 0x80, 0xF0));
  HPEN pen = CreatePen(PS_SOLID, 1, kWhite);
  HGDIOBJ old = SelectObject(c.dc, pen);
  EXPECT_EQ(GetROP2(c.dc), R2_COPYPEN);
  // SetROP2 returns the mode that was in force before, so these checks also follow the mode from
  // step to step.
  EXPECT_EQ(SetROP2(c.dc, R2_XORPEN), R2_COPYPEN);
  MoveToEx(c.dc, 1, 0, nullptr);
  // The end point y = 2 is left out and would be below the canvas, so exactly rows 0 and 1 are
  // drawn.
  LineTo(c.dc, 1, 2);
  // XOR with white flips each bit of a channel: 0x10 becomes 0xEF, 0x80 becomes 0x7F and 0xF0
  // becomes 0x0F.
  EXPECT_EQ(c.At(1, 0), RGB(0xEF, 0x7F, 0x0F));
  EXPECT_EQ(c.At(1, 1), RGB(0xEF, 0x7F, 0x0F));
  EXPECT_EQ(c.At(2, 0), RGB(0x10, 0x80, 0xF0));
  MoveToEx(c.dc, 1, 0, nullptr);
  LineTo(c.dc, 1, 2);
  EXPECT_EQ(c.At(1, 0), RGB(0x10, 0x80, 0xF0));
  // R2_NOT inverts the destination without using the pen colour, which gives the same value as XOR
  // with white.
  SetROP2(c.dc, R2_NOT);
  MoveToEx(c.dc, 3, 0, nullptr);
  LineTo(c.dc, 3, 1);
  EXPECT_EQ(c.At(3, 0), RGB(0xEF, 0x7F, 0x0F));
  EXPECT_EQ(SetROP2(c.dc, 0), 0);  // not a mode
  // Getting R2_NOT back shows that the rejected mode 0 changed nothing.
  EXPECT_EQ(SetROP2(c.dc, R2_COPYPEN), R2_NOT);
  SelectObject(c.dc, old);
  DeleteObject(pen);
}

TEST(GdiPen, WidePenCoversBothEnds) {
  Canvas c(6, 6, kWhite);
  HPEN pen = CreatePen(PS_SOLID, 2, kRed);
  HGDIOBJ old = SelectObject(c.dc, pen);
  MoveToEx(c.dc, 2, 1, nullptr);
  // Unlike a one-pixel line, the wide one includes its end point. The points y = 1 to 4 each cover
  // rows y - 1 and y, which gives rows 0 to 4 and columns 1 and 2.
  LineTo(c.dc, 2, 4);
  // Each point stamps a 2 x 2 square reaching one pixel up and left of it.
  for (int y = 0; y <= 4; y++) EXPECT_EQ(c.Row(y, 0, 6, kRed), ".##...") << y;
  EXPECT_EQ(c.Row(5, 0, 6, kRed), "......");
  SelectObject(c.dc, old);
  DeleteObject(pen);
}

TEST(GdiShapes, RectangleFrameFocusAndInvert) {
  Canvas c(6, 5, kWhite);
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ ob = SelectObject(c.dc, red);
  // Right and bottom edges are excluded, so the outline lies on columns 0 and 4 and on rows 0 and
  // 3.
  Rectangle(c.dc, 0, 0, 5, 4);  // black outline, red inside
  EXPECT_EQ(c.Row(0, 0, 6, kBlack), "#####.");
  EXPECT_EQ(c.Row(1, 0, 6, kBlack), "#...#.");
  EXPECT_EQ(c.Row(1, 0, 6, kRed), ".###..");
  EXPECT_EQ(c.Row(3, 0, 6, kBlack), "#####.");
  EXPECT_EQ(c.Row(4, 0, 6, kBlack), "......");

  Canvas n(5, 4, kWhite);
  SelectObject(n.dc, red);
  SelectObject(n.dc, GetStockObject(NULL_PEN));
  // Of the 4 x 3 box only 3 x 2 pixels are filled.
  Rectangle(n.dc, 0, 0, 4, 3);  // without a pen: one pixel smaller
  EXPECT_EQ(n.Row(0, 0, 5, kRed), "###..");
  EXPECT_EQ(n.Row(2, 0, 5, kRed), ".....");

  Canvas f(5, 4, kWhite);
  RECT r{0, 0, 4, 3};
  // FrameRect draws the border with the brush, not the pen, and leaves the inside alone.
  FrameRect(f.dc, &r, red);
  EXPECT_EQ(f.Row(0, 0, 5, kRed), "####.");
  EXPECT_EQ(f.Row(1, 0, 5, kRed), "#..#.");
  EXPECT_EQ(f.Row(2, 0, 5, kRed), "####.");

  Canvas g(6, 4, kWhite);
  RECT fr{0, 0, 5, 4};
  // Border pixels are inverted where x + y is even. That explains row 1, where x = 0 and x = 4
  // both give an odd sum and nothing is drawn.
  DrawFocusRect(g.dc, &fr);
  EXPECT_EQ(g.Row(0, 0, 6, kBlack), "#.#.#.");
  EXPECT_EQ(g.Row(1, 0, 6, kBlack), "......");
  EXPECT_EQ(g.Row(2, 0, 6, kBlack), "#...#.");
  EXPECT_EQ(g.Row(3, 0, 6, kBlack), ".#.#..");
  // Drawing the same focus rectangle again removes it, and the two inversions after it cancel out,
  // so the canvas ends up white.
  DrawFocusRect(g.dc, &fr);
  InvertRect(g.dc, &fr);
  InvertRect(g.dc, &fr);
  for (int y = 0; y < 4; y++) EXPECT_EQ(g.Row(y, 0, 6, kWhite), "######");
  SelectObject(c.dc, ob);
  DeleteObject(red);
}

TEST(GdiDc, ClipAndViewportOrigin) {
  Canvas c(6, 3, kWhite);
  // Leaves columns 1 to 3 and rows 0 to 1 open to drawing, although the PatBlt below asks for the
  // whole canvas.
  IntersectClipRect(c.dc, 1, 0, 4, 2);
  PatBlt(c.dc, 0, 0, 6, 3, BLACKNESS);
  EXPECT_EQ(c.Row(0, 0, 6, kBlack), ".###..");
  EXPECT_EQ(c.Row(2, 0, 6, kBlack), "......");
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.right, 4);
  // A null region removes the clipping, so the later pixel is not held back by the old box.
  SelectClipRgn(c.dc, nullptr);
  // Logical (0, 0) now means device pixel (2, 1). Setting the origin back below lets the same
  // pixel be read at its device position.
  SetViewportOrgEx(c.dc, 2, 1, nullptr);
  SetPixel(c.dc, 0, 0, kRed);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), kRed);
  SetViewportOrgEx(c.dc, 0, 0, nullptr);
  EXPECT_EQ(c.At(2, 1), kRed);
  EXPECT_EQ(GetDeviceCaps(c.dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(c.dc, LOGPIXELSY), 96);
}

TEST(GdiHandles, StaleAndMisusedHandlesFailHarmlessly) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(dc, 4, 4);
  HGDIOBJ old = SelectObject(dc, bm);
  ASSERT_NE(old, nullptr);
  EXPECT_FALSE(DeleteObject(bm));  // selected: refused

  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(other, bm), nullptr);  // one DC at a time
  // SelectObject returns what it replaces, so getting bm back shows that the refused calls left it
  // selected here.
  EXPECT_EQ(SelectObject(dc, old), (HGDIOBJ)bm);
  EXPECT_NE(SelectObject(other, bm), nullptr);
  DeleteDC(other);  // releases the bitmap
  EXPECT_TRUE(DeleteObject(bm));

  // bm is deleted from here on, and its old handle must be turned down by each call that receives
  // it.
  EXPECT_EQ(SelectObject(dc, bm), nullptr);
  EXPECT_FALSE(DeleteObject(bm));
  // For a live bitmap a null buffer asks for the size needed, so 0 means that the handle was not
  // recognised.
  EXPECT_EQ(GetObject(bm, sizeof(BITMAP), nullptr), 0);
  EXPECT_TRUE(DeleteDC(dc));
  // The same value a second time: the first call ended the handle, and the drawing and colour
  // calls below each report failure in their own way.
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, BLACKNESS));
  EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
  EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
  EXPECT_FALSE(LineTo(dc, 1, 1));
  EXPECT_EQ(CreateCompatibleDC(dc), nullptr);
  // A new object reusing the slot does not answer to the old handle.
  HBRUSH b = CreateSolidBrush(kRed);
  EXPECT_EQ(GetObjectType(dc), 0u);
  EXPECT_EQ(GetObjectType(b), (DWORD)OBJ_BRUSH);
  DeleteObject(b);
}

TEST(GdiThreads, EachCallIsAtomicOnItsSurface) {
  // Two painters flood one surface with different colours while a reader copies it: every copy
  // must show one colour only. Other threads draw on their own surfaces meanwhile.
  Canvas shared(64, 64, kRed);
  // The painters loop until stop is set, and torn counts the copies that held more than one
  // colour.
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  auto painter = [&](COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    RECT r{0, 0, 64, 64};
    while (!stop) FillRect(shared.dc, &r, b);
    DeleteObject(b);
  };
  // Keeps a separate surface busy, so drawing on unrelated bitmaps overlaps with the calls on the
  // shared one.
  auto own = [&] {
    Canvas mine(32, 32);
    while (!stop) PatBlt(mine.dc, 0, 0, 32, 32, DSTINVERT);
  };
  std::thread a(painter, kRed), b(painter, RGB(0, 0, 255)), c(own);
  // Used by this thread alone, so a mixed picture can only come from the copying itself.
  Canvas copy(64, 64);
  for (int i = 0; i < 200; i++) {
    BitBlt(copy.dc, 0, 0, 64, 64, shared.dc, 0, 0, SRCCOPY);
    // Reads the 32-bit pixels straight from memory, which is much quicker than a GetPixel call for
    // each of the 4096.
    const uint32_t* p = (const uint32_t*)copy.bits;
    for (int k = 1; k < 64 * 64; k++)
      if (p[k] != p[0]) {
        // Counts each copy once at most, because the first differing pixel ends the scan.
        torn++;
        break;
      }
  }
  // Must come before the joins, since the loops in all three threads end only when they see it.
  stop = true;
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(torn, 0);
}
