// Fonts and text: metrics, extents, placement, DrawText formats, prefixes, ellipses and fonts
// added from files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "win32.h"

namespace {

// Checks GDI text against measurements and pixels taken from the same device context, so expected
// positions come from extents and metrics instead of being written down for one font. TextCanvas
// gives a test a white 32-bit bitmap with one font selected; the test draws, then asks Ink for the
// bounding box or Pixels for a copy of the whole bitmap. Several tests compare what DrawText
// produced with TextOut of the expected string at the expected spot. Ink adds up in the bitmap, so
// Clear has to run between two drawings that are measured separately.
const COLORREF kWhite = RGB(255, 255, 255);

// Owns its DC, bitmap and font until destruction. bits points into the memory of bm, so it is
// valid only as long as that bitmap exists.
struct TextCanvas {
  HDC dc;
  HBITMAP bm;
  HGDIOBJ oldBm, oldFont;
  HFONT font;
  uint32_t* bits;
  int w, h;
  TextCanvas(int w_, int h_, int height = -16, int weight = FW_NORMAL, const char* face = "") : w(w_), h(h_) {
    BITMAPINFO bi{};
    // Rows of 32-bit pixels need no padding, so with row 0 at the top the pixel (x, y) is bits[y *
    // w + x], the index Ink relies on.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};  // top-down
    dc = CreateCompatibleDC(nullptr);
    bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, (void**)&bits, nullptr, 0);
    oldBm = SelectObject(dc, bm);
    // Ink counts everything that is not white, so the bitmap must be white before the first
    // drawing.
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    font = CreateFont(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
    oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
  }
  ~TextCanvas() {
    // The original objects go back in first, because GDI objects should not be deleted while a DC
    // still has them selected.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBm);
    DeleteObject(font);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  void Clear() { PatBlt(dc, 0, 0, w, h, WHITENESS); }
  // Bounding box of every pixel that is not white; empty when there is none.
  RECT Ink() const {
    // Starts inside out, so the first inked pixel sets all four sides: a single one at (3, 4)
    // gives {3, 4, 4, 5}. A blank 200 by 40 canvas keeps {200, 40, 0, 0}, with right below left.
    RECT r{w, h, 0, 0};
    // The mask in the test drops the top byte of the pixel, which BI_RGB leaves unused and which
    // says nothing about the colour.
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if ((bits[y * w + x] & 0xFFFFFF) != 0xFFFFFF) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          // Right and bottom are exclusive, one past the last inked pixel, as is usual for a RECT.
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
  // A copy, so a result can be kept across Clear and compared with a later drawing.
  std::vector<uint32_t> Pixels() const { return std::vector<uint32_t>(bits, bits + w * h); }
  SIZE Extent(const std::string& s) const {
    SIZE sz{};
    GetTextExtentPoint32(dc, s.c_str(), (int)s.size(), &sz);
    return sz;
  }
};

}  // namespace

TEST(GdiText, MetricsFollowTheRequestedHeight) {
  TextCanvas em(10, 10, -16);
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(em.dc, &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 16);  // negative height: the character height
  // Feeds the measured cell height back as a positive height. If the first font has a 19 pixel
  // cell with 3 of internal leading, 19 - 3 = 16 holds above and asking for +19 must give 19
  // again.
  TextCanvas cell(10, 10, tm.tmHeight);
  TEXTMETRIC tm2{};
  GetTextMetrics(cell.dc, &tm2);
  EXPECT_EQ(tm2.tmHeight, tm.tmHeight);  // positive height: the cell height
  EXPECT_GT(tm.tmAveCharWidth, 0);
  EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
}

TEST(GdiText, ExtentsAddUpAndBoldIsWider) {
  TextCanvas c(10, 10);
  SIZE ab = c.Extent("AB"), a = c.Extent("A"), b = c.Extent("B");
  // Holds only if nothing is added or kerned between the two letters.
  EXPECT_EQ(ab.cx, a.cx + b.cx);
  TEXTMETRIC tm{};
  GetTextMetrics(c.dc, &tm);
  EXPECT_EQ(ab.cy, tm.tmHeight);
  EXPECT_EQ(c.Extent("").cx, 0);
  TextCanvas bold(10, 10, -16, FW_BOLD);
  EXPECT_GT(bold.Extent("Mixer - FOH - Main").cx, c.Extent("Mixer - FOH - Main").cx);
  TextCanvas semi(10, 10, -16, 600);
  EXPECT_EQ(semi.Extent("Mixer").cx, bold.Extent("Mixer").cx);  // 600 and more is bold
  // Windows-1252: the euro sign at 0x80 is a real glyph.
  EXPECT_GT(c.Extent("\x80").cx, 0);
}

TEST(GdiText, TextOutPlacementAndAlignment) {
  TextCanvas c(200, 40);
  // The string has a tall letter and one with a descender, so its ink uses both the upper and the
  // lower part of the cell.
  SIZE sz = c.Extent("Hxg");
  // Expected edges of the text cell for each alignment. With a width of 31, centring at 100 gives
  // 100 - 15 = 85 on the left and 85 + 31 = 116 on the right.
  struct Case { UINT align; int x; int expectLeft, expectRight; } cases[] = {
      {TA_LEFT | TA_TOP, 50, 50, 50 + sz.cx},
      {TA_CENTER | TA_TOP, 100, 100 - sz.cx / 2, 100 - sz.cx / 2 + sz.cx},
      {TA_RIGHT | TA_TOP, 150, 150 - sz.cx, 150},
  };
  for (const Case& k : cases) {
    c.Clear();
    SetTextAlign(c.dc, k.align);
    TextOut(c.dc, k.x, 10, "Hxg", 3);
    RECT ink = c.Ink();
    EXPECT_GE(ink.left, k.expectLeft) << k.align;
    EXPECT_LE(ink.right, k.expectRight) << k.align;
    // The ink may be narrower than the cell, so the edges are only bounds; this check makes sure
    // that a good part of the text was really drawn.
    EXPECT_GT(ink.right - ink.left, sz.cx / 2) << k.align;
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 10 + sz.cy);
  }
  // Baseline alignment puts the baseline at y: 'H' ends there.
  TEXTMETRIC tm{};
  GetTextMetrics(c.dc, &tm);
  c.Clear();
  SetTextAlign(c.dc, TA_LEFT | TA_BASELINE);
  TextOut(c.dc, 10, 30, "H", 1);
  // Ink's bottom is exclusive, so 30 means that the last inked row is 29, just above the baseline.
  EXPECT_EQ(c.Ink().bottom, 30);
  // Opaque mode fills the text cell with the background colour.
  c.Clear();
  // The baseline alignment set above would otherwise persist and put the cell mostly above y = 5.
  SetTextAlign(c.dc, TA_LEFT | TA_TOP);
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, RGB(0, 0, 255));
  TextOut(c.dc, 5, 5, "Hxg", 3);
  EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 5 + sz.cx - 1, 5 + sz.cy - 1), RGB(0, 0, 255));
  // The first column past the cell: the background must stop exactly at the text extent.
  EXPECT_EQ(GetPixel(c.dc, 5 + sz.cx, 5), kWhite);
}

TEST(GdiText, DrawTextCalcRect) {
  TextCanvas c(10, 10);
  TEXTMETRIC tm{};
  GetTextMetrics(c.dc, &tm);
  SIZE one = c.Extent("Solo Mute"), w1 = c.Extent("Solo"), w2 = c.Extent("Mute");
  // The origin is not zero, to show that only right and bottom are rewritten and that they are
  // measured from left and top.
  RECT r{5, 7, 600, 27};
  EXPECT_EQ(DrawText(c.dc, "Solo Mute", -1, &r, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  EXPECT_EQ(r.right, 5 + one.cx);
  EXPECT_EQ(r.bottom, 7 + tm.tmHeight);
  // Word break: a rectangle too narrow for both words gives two lines as wide as the wider word.
  RECT n{0, 0, one.cx - 1, 20};
  EXPECT_EQ(DrawText(c.dc, "Solo Mute", -1, &n, DT_CALCRECT | DT_WORDBREAK | DT_NOCLIP), 2 * tm.tmHeight);
  // The space at the break adds to neither line's width.
  EXPECT_EQ(n.right, std::max(w1.cx, w2.cx));
  EXPECT_EQ(n.bottom, 2 * tm.tmHeight);
  // Hard line breaks count; an over-long word keeps its own line and widens the rectangle.
  RECT h{0, 0, 600, 20};
  // The pair \r\n is one break and the lone \n another, so a, b and c make three lines.
  EXPECT_EQ(DrawText(c.dc, "a\r\nb\nc", -1, &h, DT_CALCRECT), 3 * tm.tmHeight);
  RECT l{0, 0, 10, 20};
  DrawText(c.dc, "Unbreakable", -1, &l, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(l.right, c.Extent("Unbreakable").cx);
  EXPECT_EQ(l.bottom, tm.tmHeight);
}

TEST(GdiText, DrawTextCentresAndAligns) {
  TextCanvas c(200, 60);
  SIZE sz = c.Extent("Zoom");
  RECT r{20, 10, 180, 50};
  int ret = DrawText(c.dc, "Zoom", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // Both halves round down. With a text 41 wide, (160 - 41) / 2 = 59 and x is 79.
  int x = 20 + (160 - sz.cx) / 2, y = 10 + (40 - sz.cy) / 2;
  // With DT_VCENTER the result runs from the top of the rectangle to the bottom of the text. For a
  // height of 19, y is 10 + 10 = 20 and the result is 29.
  EXPECT_EQ(ret, y - 10 + sz.cy);
  RECT ink = c.Ink();
  EXPECT_GE(ink.left, x);
  EXPECT_LE(ink.right, x + sz.cx);
  EXPECT_GE(ink.top, y);
  EXPECT_LE(ink.bottom, y + sz.cy);
  // The same text drawn with TextOut at the computed spot gives the same pixels.
  std::vector<uint32_t> centred = c.Pixels();
  c.Clear();
  TextOut(c.dc, x, y, "Zoom", 4);
  EXPECT_EQ(c.Pixels(), centred);

  c.Clear();
  DrawText(c.dc, "Zoom", -1, &r, DT_RIGHT | DT_SINGLELINE);
  EXPECT_LE(c.Ink().right, 180);
  EXPECT_GT(c.Ink().left, 180 - sz.cx - 1);
}

TEST(GdiText, DrawTextClipsUnlessNoClip) {
  TextCanvas c(200, 40);
  RECT r{10, 5, 30, 30};
  DrawText(c.dc, "Wide text here", -1, &r, DT_SINGLELINE);
  RECT ink = c.Ink();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 30);
  c.Clear();
  DrawText(c.dc, "Wide text here", -1, &r, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(c.Ink().right, 30);
}

TEST(GdiText, EllipsesDrawWhatFits) {
  TextCanvas c(300, 30);
  // Measures with the canvas's own font, so the expected strings below follow whatever face is in
  // use.
  auto fits = [&](const std::string& s, int width) { return c.Extent(s).cx <= width; };
  struct Case { const char* text; UINT format; int width; std::string expect; } cases[] = {
      {"Channel Input 01 Label", DT_END_ELLIPSIS, 80, ""},
      {"/home/user/Shades/Very Long Folder/Night.shd", DT_PATH_ELLIPSIS, 150, ""},
      {"Short", DT_END_ELLIPSIS, 200, "Short"},
  };
  // Expected strings: the longest start that fits with "..." (and the file name for paths).
  {
    std::string t = cases[0].text;
    // Counts down from the full length, so the first length that fits is also the longest.
    size_t k = t.size();
    while (k > 0 && !fits(t.substr(0, k) + "...", 80)) k--;
    cases[0].expect = t.substr(0, k) + "...";
    // The tail keeps its slash, here "/Night.shd", and only the folder part before it is
    // shortened.
    std::string p = cases[1].text, tail = p.substr(p.rfind('/'));
    size_t j = p.rfind('/');
    while (j > 0 && !fits(p.substr(0, j) + "..." + tail, 150)) j--;
    cases[1].expect = p.substr(0, j) + "..." + tail;
    ASSERT_GT(j, 0u);
  }
  for (const Case& k : cases) {
    RECT r{0, 0, k.width, 30};
    c.Clear();
    // DT_NOCLIP lets a result that is too long run past the width, where the ink check sees it,
    // instead of being cut to fit.
    DrawText(c.dc, k.text, -1, &r, k.format | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    std::vector<uint32_t> got = c.Pixels();
    EXPECT_LE(c.Ink().right, k.width) << k.text;
    c.Clear();
    TextOut(c.dc, 0, 0, k.expect.c_str(), (int)k.expect.size());
    EXPECT_EQ(got, c.Pixels()) << k.text << " -> expected " << k.expect;
  }
}

TEST(GdiText, PrefixesUnderlineAndDoubleAmpersands) {
  TextCanvas c(200, 30);
  RECT r{0, 0, 200, 30};
  DrawText(c.dc, "a&&b", -1, &r, DT_SINGLELINE);
  std::vector<uint32_t> doubled = c.Pixels();
  c.Clear();
  TextOut(c.dc, 0, 0, "a&b", 3);
  EXPECT_EQ(c.Pixels(), doubled);

  c.Clear();
  DrawText(c.dc, "&File", -1, &r, DT_SINGLELINE);
  RECT withLine = c.Ink();
  c.Clear();
  DrawText(c.dc, "&File", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
  RECT literal = c.Ink();
  c.Clear();
  TextOut(c.dc, 0, 0, "File", 4);
  RECT plain = c.Ink();
  EXPECT_GT(withLine.bottom, plain.bottom);  // the underline below the baseline
  EXPECT_LE(withLine.left, plain.left);
  EXPECT_GT(literal.right, plain.right);  // '&' drawn as a character
}

TEST(GdiText, FontsAddedFromFiles) {
  const char* mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  EXPECT_EQ(AddFontResource("/nonexistent/font.ttf"), 0);
  EXPECT_EQ(AddFontResource(KUV_SOURCE_DIR "/CMakeLists.txt"), 0);
  ASSERT_EQ(AddFontResource(mono), 1);
  {
    TextCanvas c(10, 10, -16, FW_NORMAL, "DejaVu Sans Mono");
    // Equal widths for the narrowest and widest letters show that the added face is in use, since
    // the fallback below is proportional.
    EXPECT_EQ(c.Extent("i").cx, c.Extent("W").cx);
    TextCanvas d(10, 10, -16, FW_NORMAL, "No Such Face");  // falls back to the default face
    EXPECT_LT(d.Extent("i").cx, d.Extent("W").cx);
  }
  EXPECT_TRUE(RemoveFontResource(mono));
  EXPECT_FALSE(RemoveFontResource(mono));

  // A font library that is a resource archive adds the fonts it holds.
  std::ifstream f(mono, std::ios::binary);
  std::string ttf((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The item points into ttf, so that string must outlive the call that writes the archive.
  KUV_ARCHIVE_ITEM item{RT_FONT, "Mono", ttf.data(), (DWORD)ttf.size()};
  std::string lib = testing::TempDir() + "kuv_fonts_test.dll";
  ASSERT_TRUE(KuvWriteResourceArchive(lib.c_str(), &item, 1));
  EXPECT_EQ(AddFontResource(lib.c_str()), 1);
  {
    TextCanvas c(10, 10, -16, FW_BOLD, "DejaVu Sans Mono");
    EXPECT_EQ(c.Extent("i").cx, c.Extent("W").cx);
  }
  EXPECT_TRUE(RemoveFontResource(lib.c_str()));
  std::remove(lib.c_str());
}

TEST(GdiText, StaleDcOrFontFailsHarmlessly) {
  HDC dc = CreateCompatibleDC(nullptr);
  DeleteDC(dc);
  RECT r{0, 0, 10, 10};
  SIZE sz;
  EXPECT_EQ(DrawText(dc, "x", -1, &r, 0), 0);
  EXPECT_FALSE(TextOut(dc, 0, 0, "x", 1));
  EXPECT_FALSE(GetTextExtentPoint32(dc, "x", 1, &sz));
  HFONT f = CreateFont(-12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "");
  DeleteObject(f);
  HDC ok = CreateCompatibleDC(nullptr);
  // A deleted font is refused and the DC keeps its previous selection, which the next measurement
  // depends on.
  EXPECT_EQ(SelectObject(ok, f), nullptr);
  EXPECT_TRUE(GetTextExtentPoint32(ok, "x", 1, &sz));  // still the default font
  DeleteDC(ok);
}
