// Artwork of the default skin.
//
// Sections: palette | canvas (pixel and text helpers) | faces (plates, switches, knobs, slots,
// wells) | modules and pages | elements | meters and LEDs | window furniture | cursors and
// program pictures | entry point and BMP images.
#include "tools/skin/skin_art.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// ==== palette ================================================================================
constexpr COLORREF kModuleBack = RGB(44, 45, 50);
// DrawLayout swaps this in for kModuleBack on MON pictures, for the brushed face and for the light
// left seam derived from it.
constexpr COLORREF kMonBack = RGB(38, 44, 54);
constexpr COLORREF kPlate = RGB(60, 61, 68);
constexpr COLORREF kHighlight = RGB(96, 98, 108);
constexpr COLORREF kShadow = RGB(20, 20, 24);
constexpr COLORREF kWell = RGB(12, 13, 15);
constexpr COLORREF kText = RGB(214, 214, 218);
constexpr COLORREF kDimText = RGB(150, 152, 160);
constexpr COLORREF kSwitchFace = RGB(78, 79, 88);
constexpr COLORREF kLampOff = RGB(34, 30, 28);

// Blends each channel on its own in integers: t256 = 0 gives a, 256 gives b. Channels 100 and 200
// at t256 = 64 give (100 * 192 + 200 * 64) >> 8 = 125. Nothing is clamped, so t256 must stay
// within 0..256 or a channel would spill into its neighbour.
COLORREF Mix(COLORREF a, COLORREF b, int t256) {
  auto ch = [&](int shift) {
    const int x = (a >> shift) & 255, y = (b >> shift) & 255;
    return static_cast<DWORD>((x * (256 - t256) + y * t256) >> 8) << shift;
  };
  return ch(0) | ch(8) | ch(16);
}
// Percent brightness per channel, cut off at 255 so that brightening cannot carry into the next
// channel: 200 at 130 percent would be 260 and becomes 255. Strongly brightened colours can
// therefore shift in hue. pct must not be negative.
COLORREF Scale(COLORREF c, int pct) {
  auto ch = [&](int shift) {
    const int x = std::min(255, static_cast<int>((c >> shift) & 255) * pct / 100);
    return static_cast<DWORD>(x) << shift;
  };
  return ch(0) | ch(8) | ch(16);
}

// ==== canvas =================================================================================
struct Canvas {
  // Needed for text only; shapes are written straight into the bits. It lives from Create to
  // Release.
  HDC dc = nullptr;
  // Owned by the canvas until Release returns it; from then on the caller owns it.
  HBITMAP bitmap = nullptr;
  // The bitmap the new DC started with. It has to go back before the DC is deleted, so that the
  // finished bitmap is no longer tied to a DC.
  HGDIOBJ oldBitmap = nullptr;
  // Points into the memory of the DIB section, so it is valid just as long as the bitmap. Pixels
  // are stored blue, green, red.
  uint8_t* bits = nullptr;
  // Size in pixels, and the bytes from one stored row to the next, padding included.
  int w = 0, h = 0, stride = 0;

  // Sets up a 24-bit DIB section that two writers share: GDI draws text through the DC, while Px
  // stores pixels directly through bits. False means that no drawing may follow, because Px relies
  // on bits and Text on dc.
  bool Create(int width, int height) {
    w = width;
    h = height;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height makes the rows run bottom-up in memory, which is why Px and Get flip y.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    if (!bitmap || !p) return false;
    bits = static_cast<uint8_t*>(p);
    // DIB rows are padded to a multiple of four bytes: width 5 needs 15 bytes and gets 16.
    stride = (width * 3 + 3) & ~3;
    dc = CreateCompatibleDC(nullptr);
    oldBitmap = SelectObject(dc, bitmap);
    // Without this, text would paint a filled box behind its letters and wipe out the face
    // beneath.
    SetBkMode(dc, TRANSPARENT);
    return dc != nullptr;
  }
  // Ends drawing and hands over the bitmap. GDI may batch calls, so the flush makes sure that all
  // text has reached the pixels before anyone reads them. There is no destructor, so this call is
  // also what frees the DC.
  HBITMAP Release() {
    GdiFlush();
    if (dc) {
      SelectObject(dc, oldBitmap);
      DeleteDC(dc);
    }
    dc = nullptr;
    return bitmap;
  }

  // Coordinates have their origin at the top left, and points outside the canvas are dropped, so
  // shapes may overhang the edges. The flip puts y = 0 of a 10 row canvas into stored row 9.
  void Px(int x, int y, COLORREF c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = bits + static_cast<size_t>(h - 1 - y) * stride + x * 3;
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
  }
  // Outside the canvas this reads as black. Disc may blend with that value near an edge, but Px
  // then drops the result.
  COLORREF Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    const uint8_t* p = bits + static_cast<size_t>(h - 1 - y) * stride + x * 3;
    return RGB(p[2], p[1], p[0]);
  }
  // Inclusive box.
  void Box(int l, int t, int r, int b, COLORREF c) {
    // Clipping before the loops keeps a box that is mostly outside from costing time. A box whose
    // right or bottom lies before its left or top draws nothing.
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, w - 1);
    b = std::min(b, h - 1);
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x) Px(x, y, c);
  }
  // Layout rectangles are inclusive too: the pixels at right and bottom belong to them, so a width
  // is right - left + 1.
  void Box(const LayoutRect& rc, COLORREF c) { Box(rc.left, rc.top, rc.right, rc.bottom, c); }
  void HLine(int l, int r, int y, COLORREF c) { Box(l, y, r, y, c); }
  void VLine(int x, int t, int b, COLORREF c) { Box(x, t, x, b, c); }
  // 3D edge: raised (light top-left) or sunken.
  void Edge(int l, int t, int r, int b, bool raised) {
    // a colours the top and left sides, z the bottom and right ones. The z lines are drawn last
    // and take the top-right and bottom-left corners, leaving just the top-left corner in a.
    const COLORREF a = raised ? kHighlight : kShadow, z = raised ? kShadow : kHighlight;
    HLine(l, r, t, a);
    VLine(l, t, b, a);
    HLine(l, r, b, z);
    VLine(r, t, b, z);
  }
  // Fills a circle with a soft rim one pixel wide, by measuring each pixel's distance from the
  // centre. With radius 10, a pixel at distance 10.25 gets (10.5 - 10.25) * 256 = 64, a quarter of
  // the colour over what was there. A radius of -0.5 or less draws nothing, so callers may
  // subtract from a small radius without a check.
  void Disc(double cx, double cy, double radius, COLORREF c) {
    for (int y = static_cast<int>(cy - radius - 1); y <= cy + radius + 1; ++y)
      for (int x = static_cast<int>(cx - radius - 1); x <= cx + radius + 1; ++x) {
        const double d = std::hypot(x - cx, y - cy);
        if (d <= radius - 0.5) Px(x, y, c);
        else if (d < radius + 0.5) Px(x, y, Mix(Get(x, y), c, static_cast<int>((radius + 0.5 - d) * 256)));
      }
  }
  // Walks the longer axis one pixel at a time and interpolates the other, both ends included. From
  // (0, 0) to (4, 2) it sets (0,0), (1,0), (2,1), (3,1), (4,2). When both ends are equal n is 0,
  // and the guards avoid a division by zero and leave one point.
  void Line(int x0, int y0, int x1, int y1, COLORREF c) {
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; ++i)
      Px(x0 + (n ? (x1 - x0) * i / n : 0), y0 + (n ? (y1 - y0) * i / n : 0), c);
  }

  // Text through the platform's DrawText; pixel height and weight choose the font. Single-line
  // text shrinks until it fits the box's width.
  void Text(int l, int t, int r, int b, std::string_view text, COLORREF colour, int height, bool bold = false,
            UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE) {
    // The box is inclusive, so r == l is still one pixel wide and only r < l is empty.
    if (text.empty() || r < l || b < t) return;
    const int width = r - l + 1;
    // Each round selects a font, measures the text with it and either draws or goes one pixel
    // smaller. Measuring needs the font selected, so selection comes before the extent call.
    for (int size = height;; --size) {
      HGDIOBJ old = SelectObject(dc, Font(size, bold));
      SIZE extent{};
      GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &extent);
      // Size 6 is accepted even if the text is still too wide, which ends the loop; DrawText then
      // clips it to the box. Text without DT_SINGLELINE is drawn at the first size, since its
      // one-line extent says nothing about a wrapped fit.
      const bool fits = size <= 6 || !(flags & DT_SINGLELINE) || extent.cx <= width;
      if (fits) {
        SetTextColor(dc, colour);
        // A RECT excludes its right and bottom edges, hence the + 1 on the inclusive box.
        RECT rc{l, t, r + 1, b + 1};
        // DT_NOPREFIX keeps an ampersand in a legend as a character instead of turning it into an
        // underline.
        DrawTextA(dc, text.data(), static_cast<int>(text.size()), &rc, flags | DT_NOPREFIX);
      }
      // Restored in each round, so that no cached font is still selected when Release deletes the
      // DC.
      SelectObject(dc, old);
      if (fits) return;
    }
  }

  // Fonts by pixel height and weight, made once for the whole run.
  static HFONT Font(int size, bool bold) {
    // Indexed by weight and then by pixel size. The clamp below keeps the index inside the 32
    // entries, so any size above 31 gets the font of size 31. The canvases share these fonts, so
    // no caller may delete one.
    static HFONT fonts[2][32] = {};
    size = std::clamp(size, 1, 31);
    HFONT& f = fonts[bold ? 1 : 0][size];
    // The negative height passed here asks GDI for the character height rather than the height of
    // the whole cell. If creation fails the entry stays null and the next request tries again.
    if (!f)
      f = CreateFontA(-size, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "DejaVu Sans");
    return f;
  }
};

// A small deterministic grain, so large plates do not look flat.
int Grain(int x, int y) {
  // A hash of the position, so the same pixel gets the same grain in every run and pictures stay
  // reproducible. The arithmetic is unsigned because its overflow is intended and well defined
  // there.
  uint32_t v = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  v = (v ^ (v >> 13)) * 1274126177u;
  // Three bits give 0 to 7, shifted to the range -3 to 4.
  return static_cast<int>((v >> 24) & 7) - 3;
}

// Fills an inclusive box, clipped to the canvas, with the base colour plus grain. Dividing x by 3
// holds one grain value for three pixels, which gives short horizontal streaks. All three channels
// move by the same amount, so the tint changes little.
void Brushed(Canvas& c, int l, int t, int r, int b, COLORREF base) {
  for (int y = std::max(t, 0); y <= std::min(b, c.h - 1); ++y)
    for (int x = std::max(l, 0); x <= std::min(r, c.w - 1); ++x) {
      const int g = Grain(x / 3, y);
      c.Px(x, y, RGB(std::clamp(GetRValue(base) + g, 0, 255), std::clamp(GetGValue(base) + g, 0, 255),
                     std::clamp(GetBValue(base) + g, 0, 255)));
    }
}

// Leaves four pixels of the box free and keeps the font between 7 and 12 pixels: a box of 15 gives
// 11, one of 8 gives 7, one of 30 gives 12. Text may still choose a smaller font if the width
// demands it.
int TextHeightFor(int boxHeight) { return std::clamp(boxHeight - 4, 7, 12); }

// ==== faces ==================================================================================
void Plate(Canvas& c, const LayoutRect& r, const char* legend, COLORREF accent) {
  c.Box(r, kPlate);
  c.Edge(r.left, r.top, r.right, r.bottom, true);
  // A three pixel stripe just inside the raised edge; the legend starts one pixel after it.
  c.Box(r.left + 1, r.top + 1, r.left + 3, r.bottom - 1, accent);
  if (legend) c.Text(r.left + 5, r.top, r.right - 2, r.bottom, legend, kText, TextHeightFor(r.bottom - r.top + 1), true);
}

void SwitchFace(Canvas& c, const LayoutRect& r, const char* legend, bool withLamp) {
  c.Box(r, kSwitchFace);
  c.Edge(r.left, r.top, r.right, r.bottom, true);
  c.Edge(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, true);
  int textLeft = r.left + 2;
  // The differences are of inclusive edges, so the lamp needs a face at least 16 pixels high and
  // 15 wide. Smaller faces stay without a lamp and the legend keeps the full width.
  if (withLamp && r.bottom - r.top >= 15 && r.right - r.left >= 14) {
    const LayoutRect lamp = SwitchLamp(r);
    c.Box(lamp, kLampOff);
    // The sunken rim lies one pixel outside the lamp rectangle, so the rectangle itself stays a
    // flat fill.
    c.Edge(lamp.left - 1, lamp.top - 1, lamp.right + 1, lamp.bottom + 1, false);
    // Moves the legend's left limit past the lamp and its rim, so that centring happens in what is
    // left of the face.
    textLeft = lamp.right + 2;
  }
  if (legend)
    c.Text(textLeft, r.top, r.right - 2, r.bottom, legend, kText, TextHeightFor(std::min(r.bottom - r.top + 1, 16)),
           true);
}

// As with the switch lamp, the rim goes around the rectangle and not inside it, so it touches one
// pixel of whatever surrounds the hole.
void LampHole(Canvas& c, const LayoutRect& r) {
  c.Box(r, kLampOff);
  c.Edge(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1, false);
}

void ValueBox(Canvas& c, const LayoutRect& r, bool menuArrow) {
  c.Box(r, kWell);
  c.Edge(r.left, r.top, r.right, r.bottom, false);
  if (menuArrow) {
    const int cx = r.right - 5, cy = (r.top + r.bottom) / 2;
    // Four rows of 7, 5, 3 and 1 pixels form a triangle pointing down.
    for (int i = 0; i < 4; ++i) c.HLine(cx - 3 + i, cx + 3 - i, cy - 1 + i, kDimText);
  }
}

// Everything follows from the centre and the shorter side, so a rectangle that is not square still
// gets a round knob. For a box of 0..30 both ways the centre is 15 and the radius 14.
void Knob(Canvas& c, const LayoutRect& r, COLORREF accent) {
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  const double radius = std::min(r.right - r.left, r.bottom - r.top) / 2.0 - 1;
  for (int i = 0; i <= 10; ++i) {  // scale dots from 7 to 5 o'clock
    // Eleven dots run from 225 down to -45 degrees in steps of 27, with dot 5 at 90 degrees,
    // straight up. The sine is subtracted below because y grows downwards.
    const double a = (225.0 - 27.0 * i) * 3.14159265 / 180.0;
    c.Px(static_cast<int>(cx + std::cos(a) * (radius + 1)), static_cast<int>(cy - std::sin(a) * (radius + 1)), kDimText);
  }
  // The order builds the depth: a shadow one pixel low, the body over it, then a smaller light
  // disc shifted up and left. The pointer line comes last and shows the knob at its middle
  // position.
  c.Disc(cx, cy + 1, radius - 1, kShadow);
  c.Disc(cx, cy, radius - 2, RGB(70, 72, 80));
  c.Disc(cx - 1, cy - 1, radius - 5, RGB(92, 94, 104));
  c.Line(static_cast<int>(cx), static_cast<int>(cy), static_cast<int>(cx), static_cast<int>(cy - radius + 3), accent);
}

void FaderSlot(Canvas& c, const LayoutRect& r, const LayoutRect& travel) {
  const int cx = (travel.left + travel.right) / 2;
  // The slot reaches two pixels past the travel at either end but stays two pixels inside the
  // row's rectangle.
  const int top = std::max(r.top + 2, travel.top - 2), bottom = std::min(r.bottom - 2, travel.bottom + 2);
  const int span = std::max(1, bottom - top);
  for (int i = 0; i <= 10; ++i) {
    const int y = top + span * i / 10;
    // The scale marks at both ends and in the middle are longer. With a slot from 10 to 110 the
    // marks fall every 10 pixels, and those at 10, 60 and 110 are 8 pixels long instead of 5.
    const int len = (i % 5 == 0) ? 8 : 5;
    c.HLine(cx - 3 - len, cx - 4, y, kDimText);
    c.HLine(cx + 4, cx + 3 + len, y, kDimText);
  }
  c.Box(cx - 2, top, cx + 2, bottom, kWell);
  c.Edge(cx - 2, top, cx + 2, bottom, false);
}

void HorzSlot(Canvas& c, const LayoutRect& r) {
  const int cy = (r.top + r.bottom) / 2;
  const int span = std::max(1, r.right - r.left - 8);
  // Nine marks above the slot, the middle one brighter. Marks and slot share the same inset of
  // four pixels, so the outer marks line up with the slot's ends.
  for (int i = 0; i <= 8; ++i) c.VLine(r.left + 4 + span * i / 8, cy - 6, cy - 4, i == 4 ? kText : kDimText);
  c.Box(r.left + 4, cy - 2, r.right - 4, cy + 2, kWell);
  c.Edge(r.left + 4, cy - 2, r.right - 4, cy + 2, false);
}

void StepButton(Canvas& c, const LayoutRect& r, const char* legend) {
  c.Box(r, kSwitchFace);
  c.Edge(r.left, r.top, r.right, r.bottom, true);
  // Capping the height at 15 limits step legends to 11 pixels, one less than other faces can
  // reach.
  c.Text(r.left, r.top, r.right, r.bottom, legend, kText, TextHeightFor(std::min(r.bottom - r.top + 1, 15)), true);
}

// A step row without its own legend spans both buttons; the travel gives the dividing line.
void StepPair(Canvas& c, const LayoutRow& row) {
  const LayoutRect& r = row.rect;
  // A row with a legend is drawn as one ordinary button, whatever its travel says.
  if (row.legend) {
    StepButton(c, r, row.legend);
    return;
  }
  // A travel of zero width at a positive x stands for a vertical dividing line. That column is
  // left out of both buttons and stays visible as a gap.
  if (row.travel.left > 0 && row.travel.left == row.travel.right) {
    const int mid = row.travel.left;
    StepButton(c, R(r.left, r.top, mid - 1, r.bottom), "-");
    StepButton(c, R(mid + 1, r.top, r.right, r.bottom), "+");
  } else {
    // Dividing line across: compact "+" and "-" buttons on either side of it at the left.
    const int mid = row.travel.top > 0 ? row.travel.top : (r.top + r.bottom) / 2;
    // The largest square that fits the width and the room on either side of the line, at most 36.
    // For a row 40 wide from 0 to 99 with the line at 50, the limits are 36, 40, 46 and 45, so "+"
    // covers rows 10 to 45 and "-" rows 55 to 90.
    const int size = std::min({36, r.right - r.left + 1, mid - r.top - 4, r.bottom - mid - 4});
    // Below 8 pixels no legend would be readable, so the row is left without any face.
    if (size < 8) return;
    StepButton(c, R(r.left, mid - 4 - size, r.left + size - 1, mid - 5), "+");
    StepButton(c, R(r.left, mid + 5, r.left + size - 1, mid + 4 + size), "-");
  }
}

// A two-axis stepper: the left quadrants step x (down at the top), the right ones y (up at the
// top), around the travel's centre.
void QuadSteps(Canvas& c, const LayoutRow& row) {
  const LayoutRect& r = row.rect;
  // Column cx and row cy belong to none of the four buttons, so a cross of background stays
  // between them.
  const int cx = (row.travel.left + row.travel.right) / 2, cy = (row.travel.top + row.travel.bottom) / 2;
  StepButton(c, R(r.left, r.top, cx - 1, cy - 1), "X -");
  StepButton(c, R(cx + 1, r.top, r.right, cy - 1), "Y +");
  StepButton(c, R(r.left, cy + 1, cx - 1, r.bottom), "X +");
  StepButton(c, R(cx + 1, cy + 1, r.right, r.bottom), "Y -");
}

void MeterWell(Canvas& c, const LayoutRect& r) {
  // The dark frame lies one pixel outside the rectangle, so the striped rows fill the rectangle
  // exactly.
  c.Box(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1, kShadow);
  for (int y = r.top; y <= r.bottom; ++y) {
    const COLORREF row = ((y - r.top) % 3 == 2) ? RGB(8, 9, 9) : RGB(22, 30, 22);
    c.HLine(r.left, r.right, y, row);
  }
}

void XyPad(Canvas& c, const LayoutRect& r) {
  c.Box(r, RGB(20, 24, 28));
  c.Edge(r.left, r.top, r.right, r.bottom, false);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  c.HLine(r.left + 2, r.right - 2, cy, RGB(50, 60, 70));
  c.VLine(cx, r.top + 2, r.bottom - 2, RGB(50, 60, 70));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != 1 || j != 1)
        c.Disc(r.left + 4 + (r.right - r.left - 8) * i / 2.0, r.top + 4 + (r.bottom - r.top - 8) * j / 2.0, 2.5,
               RGB(90, 110, 130));
}

void LabelArea(Canvas& c, const LayoutRect& r) {
  c.Box(r, RGB(30, 31, 35));
  c.Edge(r.left, r.top, r.right, r.bottom, false);
}

// Kinds other than returns and outputs share the yellow accent.
COLORREF AccentOfKind(int kind) {
  switch (kind) {
    case CK_RETURN: return RGB(70, 130, 235);
    case CK_OUTPUT: return RGB(225, 60, 50);
    default: return RGB(235, 200, 40);
  }
}

// ==== modules and pages ======================================================================
// Whether a row appears on the FOH or the MON bitmap: rows conditioned on the mixer appear only
// on the bitmaps of the mixers they admit.
bool RowShown(const LayoutRow& row, bool mon) {
  // A condition on any other variable does not affect the artwork, so such rows are drawn on both
  // pictures.
  if (row.condVar != LV_VIEW_MIXER && row.condVar != LV_CURRENT_MIXER) return true;
  // The range in condVarMin..condVarMax is tested for 0 on the FOH picture and for 1 on the MON
  // one. A range of 0..0 shows on FOH only, 1..1 on MON only, and 0..1 on both.
  return mon ? row.condVarMax >= 1 : row.condVarMin <= 0;
}

// Draws one row by its art code. Rows are drawn over each other, so the result depends on the
// order in which DrawLayout makes these calls.
void DrawRowArt(Canvas& c, const LayoutRow& row, COLORREF accent, bool switchLamps) {
  const LayoutRect& r = row.rect;
  switch (row.art) {
    case LA_PLATE: Plate(c, r, row.legend, accent); break;
    case LA_SECTION_BUTTON:  // the name is printed after the lamps (DrawModule)
      SwitchFace(c, r, nullptr, false);
      c.Box(r.left + 2, r.top + 2, r.left + 3, r.bottom - 2, accent);
      break;
    case LA_CAPTION:
      // The + 3 allows captions two pixels more than other text in the same box: with top 0 and
      // bottom 9 the font is 8 pixels instead of the minimum of 7.
      if (row.legend) c.Text(r.left, r.top, r.right, r.bottom, row.legend, kDimText, TextHeightFor(r.bottom - r.top + 3), false);
      break;
    // Two conditions must hold for a lamp: the layout puts lamps into faces, and the row is in the
    // click table. SwitchFace may still omit it for lack of room.
    case LA_SWITCH: SwitchFace(c, r, row.legend, switchLamps && row.table == LT_CLICK); break;
    case LA_LAMP: LampHole(c, r); break;
    case LA_VALUE_BOX: ValueBox(c, r, false); break;
    case LA_MENU_BOX: ValueBox(c, r, true); break;
    case LA_KNOB: Knob(c, r, accent); break;
    case LA_FADER_SLOT:
      FaderSlot(c, r, row.travel);
      // Comes after the slot, so the legend lies over the slot's lower end instead of beneath it.
      if (row.legend) c.Text(r.left, r.bottom - 10, r.right, r.bottom, row.legend, kDimText, 8);
      break;
    case LA_HORZ_SLOT: HorzSlot(c, r); break;
    case LA_STEP_PAIR: StepPair(c, row); break;
    case LA_QUAD_STEPS: QuadSteps(c, row); break;
    case LA_METER_WELL: MeterWell(c, r); break;
    case LA_GR_WELL: MeterWell(c, r); break;
    case LA_LABEL_AREA: LabelArea(c, r); break;
    case LA_XY_PAD: XyPad(c, r); break;
    default: break;
  }
}

// Draws a layout's rows of one kind as the picture under them: the brushed face, the plates,
// then label cells and the large control areas (steps, slots, pads), then the other faces, in
// layout order within each pass. `switchLamps` puts a lamp into each switch face (the designed
// modules, whose lamps sit there); the given layouts light whole faces instead.
void DrawLayout(Canvas& c, const ModuleLayout& layout, int kind, bool mon, bool switchLamps) {
  Brushed(c, 0, 0, c.w - 1, c.h - 1, mon ? kMonBack : kModuleBack);
  // A dark right column and a lightened left one, so that modules placed side by side show a seam
  // between them.
  c.VLine(c.w - 1, 0, c.h - 1, kShadow);
  c.VLine(0, 0, c.h - 1, Scale(mon ? kMonBack : kModuleBack, 130));
  const COLORREF accent = AccentOfKind(kind);
  // A section button that carries lamps prints its name in the widest gap between them.
  auto sectionLegend = [&](const LayoutRow& button) {
    // Horizontal spans of the lamps that overlap the button, each widened by one pixel because
    // LampHole draws its rim outside the rectangle.
    std::vector<std::pair<int, int>> lamps;
    for (const LayoutRow& row : layout.rows)
      if (row.kind == kind && row.art == LA_LAMP && row.rect.top <= button.rect.bottom && row.rect.bottom >= button.rect.top &&
          row.rect.left <= button.rect.right && row.rect.right >= button.rect.left)
        lamps.push_back({row.rect.left - 1, row.rect.right + 1});
    // With no lamps in the way the name gets the whole face, starting to the right of the accent
    // stripe.
    if (lamps.empty()) {
      if (button.legend)
        c.Text(button.rect.left + 4, button.rect.top, button.rect.right - 2, button.rect.bottom, button.legend, kText,
               TextHeightFor(std::min(button.rect.bottom - button.rect.top + 1, 16)), true);
      return false;
    }
    // The sweep below goes from left to right and needs the spans ordered by their left edge.
    std::sort(lamps.begin(), lamps.end());
    // The best gap starts out empty (0 to -1). For a button 0..99 with lamps at 20..27 and 60..67
    // the gaps are 4..18, 29..58 and 69..97, and the name goes into 29..58.
    int from = button.rect.left + 4, bestL = 0, bestR = -1;
    for (const auto& [l, r] : lamps) {
      if (l - 1 - from > bestR - bestL) { bestL = from; bestR = l - 1; }
      // Taking the maximum keeps the start from moving back when one lamp's span ends inside an
      // earlier one.
      from = std::max(from, r + 1);
    }
    // The room after the last lamp is not covered by the loop and has to be compared separately.
    if (button.rect.right - 2 - from > bestR - bestL) { bestL = from; bestR = button.rect.right - 2; }
    // A gap narrower than 8 pixels gets no name at all.
    if (button.legend && bestR - bestL >= 7)
      c.Text(bestL, button.rect.top, bestR, button.rect.bottom, button.legend, kText, 10, true);
    return true;
  };
  // Large areas come before small faces, so that a switch or lamp placed inside a slot, pad or
  // label cell is not painted over.
  auto passOf = [](int art) {
    switch (art) {
      case LA_PLATE: return 0;
      case LA_LABEL_AREA: case LA_STEP_PAIR: case LA_QUAD_STEPS: case LA_FADER_SLOT: case LA_HORZ_SLOT: case LA_XY_PAD:
        return 1;
      default: return 2;
    }
  };
  for (int pass = 0; pass < 3; ++pass) {
    for (const LayoutRow& row : layout.rows) {
      // Filters by kind first, since one layout holds rows of several kinds, then by mixer and
      // pass.
      if (row.kind != kind || row.art == LA_NONE || !RowShown(row, mon) || passOf(row.art) != pass) continue;
      // On return modules the fader and pan rows of these two parameters get an aqua accent in
      // place of the kind's own colour.
      DrawRowArt(c, row,
                 kind == CK_RETURN && (row.param == CP_AUXM_FADER || row.param == CP_AUXM_PAN) ? RGB(40, 200, 200)
                                                                                               : accent,
                 switchLamps);
    }
  }
  // Names wait until every pass is done, because lamps are drawn in the same pass as the section
  // faces and could otherwise cover the text.
  for (const LayoutRow& row : layout.rows)
    if (row.kind == kind && row.art == LA_SECTION_BUTTON && RowShown(row, mon)) sectionLegend(row);
  if (mon) c.Text(2, c.h - 14, c.w - 3, c.h - 2, "MON", Scale(kDimText, 70), 8, true);
}

void DrawModule(Canvas& c, const SkinBitmapSpec& spec) {
  // Here arg selects the layout family and arg2 the kind of module; two of the families have lamps
  // inside their switches.
  DrawLayout(c, FamilyLayout(spec.arg), spec.arg2, spec.mon, spec.arg == SF_ZOOM || spec.arg == SF_WIDE);
}

// A Touch section page: the rows of the page's kind in its page layout.
void DrawTouchPage(Canvas& c, const SkinBitmapSpec& spec) {
  const TouchPageLayout page = TouchSectionPageLayout(spec.arg);
  // A page without a layout leaves the canvas undrawn, yet the caller still gets a bitmap.
  if (page.layout == nullptr) return;
  DrawLayout(c, *page.layout, page.kind, spec.mon, false);
}

// ==== elements ===============================================================================
COLORREF ColourByName(std::string_view name) {
  // The order matters: "LtRed" also contains "Red", so it has to be tested first. Matching is
  // case-sensitive, and a name without any of these words gives light grey.
  if (name.find("LtRed") != std::string_view::npos) return RGB(245, 130, 120);
  if (name.find("Yellow") != std::string_view::npos) return RGB(240, 205, 40);
  if (name.find("Blue") != std::string_view::npos) return RGB(70, 135, 240);
  if (name.find("Aqua") != std::string_view::npos) return RGB(40, 205, 205);
  if (name.find("Red") != std::string_view::npos) return RGB(230, 55, 45);
  return RGB(200, 200, 200);
}

// The lit colour and, for single-purpose switches, the legend of a lit switch image.
struct LitLook {
  // Searched for anywhere in the bitmap's name, not just at its start.
  const char* key;
  COLORREF colour;
  // Null where the image is shared or carries no text; LitFace then draws the colour alone.
  const char* legend;
};
// LookOf takes the first entry whose key occurs in the name, so for names that contain several
// keys the order of this table decides. Put a more specific key before a shorter one that it
// contains.
constexpr LitLook kLitLooks[] = {
    {"_Sw_Solo", RGB(255, 205, 0), "SOLO"},      {"_Sw_Mute", RGB(235, 40, 35), "MUTE"},
    {"Bypass", RGB(255, 140, 0), nullptr},       {"Gate_Rv", RGB(255, 140, 0), nullptr},
    {"Chan_Disable", RGB(235, 40, 35), nullptr}, {"KeyListen", RGB(255, 140, 0), nullptr},
    {"Eq_Reset", RGB(255, 140, 0), "RESET"},     {"48v", RGB(235, 40, 35), "48V"},
    {"_Pad", RGB(255, 140, 0), "PAD"},           {"Mic_Line", RGB(60, 220, 80), "MIC"},
    {"Node_Cancel", RGB(235, 40, 35), nullptr},  {"Phs_Blue", RGB(70, 135, 240), "PHASE"},
    {"Swap_Mono_Blue", RGB(70, 135, 240), nullptr}, {"Swap_Mono_Red", RGB(230, 55, 45), "MONO"},
    {"T_Sw_Phs", RGB(255, 205, 0), "PHASE"},     {"OutAsgn", RGB(60, 220, 80), nullptr},
    {"Out_Asgn", RGB(60, 220, 80), nullptr},     {"Eq_In", RGB(60, 220, 80), "EQ IN"},
    {"Eq_LoCut", RGB(60, 220, 80), "LO CUT"},    {"Eq_HiCut", RGB(60, 220, 80), "HI CUT"},
    {"Gate_On", RGB(60, 220, 80), "GATE"},       {"Comp_On", RGB(60, 220, 80), "COMP"},
    {"XYPan_In", RGB(60, 220, 80), "XY IN"},     {"Aux_In", RGB(60, 220, 80), "ON"},
    {"Aux_Pst", RGB(255, 205, 0), "POST"},
};

LitLook LookOf(std::string_view name) {
  // Solo and mute keep their legends on the "Mixer_Z_" names; any other match there keeps its
  // colour and loses the text. Comparing a substr is fine for names shorter than eight characters,
  // which simply do not match.
  for (const LitLook& look : kLitLooks)
    if (name.find(look.key) != std::string_view::npos) {
      // Z switches share their lamps between switches with different legends.
      if (name.substr(0, 8) == "Mixer_Z_" && name.find("_Sw_Solo") == std::string_view::npos &&
          name.find("_Sw_Mute") == std::string_view::npos)
        return {look.key, look.colour, nullptr};
      return look;
    }
  // Names that match nothing get a plain green face.
  return {"", RGB(60, 220, 80), nullptr};
}

// Fades from 115 percent of the colour at the top to 70 percent at the bottom, then lightens the
// top row and left column. The legend is dark because the face is bright, and it is dropped on
// images under 20 by 12 pixels.
void LitFace(Canvas& c, COLORREF colour, const char* legend) {
  for (int y = 0; y < c.h; ++y) c.HLine(0, c.w - 1, y, Mix(Scale(colour, 115), Scale(colour, 70), y * 256 / std::max(1, c.h)));
  c.HLine(0, c.w - 1, 0, Mix(colour, RGB(255, 255, 255), 120));
  c.VLine(0, 0, c.h - 1, Mix(colour, RGB(255, 255, 255), 80));
  if (legend && c.w >= 20 && c.h >= 12) c.Text(0, 0, c.w - 1, c.h - 1, legend, RGB(20, 16, 10), TextHeightFor(std::min(c.h, 18)), true);
}

// `vertical` is the direction of movement, not the shape: a cap that moves up and down carries its
// coloured line across, the other kind carries it upright.
void FaderCap(Canvas& c, COLORREF colour, bool vertical) {
  c.Box(0, 0, c.w - 1, c.h - 1, RGB(150, 152, 160));
  for (int y = 0; y < c.h; ++y) c.HLine(1, c.w - 2, y, Mix(RGB(180, 182, 190), RGB(90, 92, 100), y * 256 / c.h));
  c.Edge(0, 0, c.w - 1, c.h - 1, true);
  if (vertical) {
    const int cy = c.h / 2;
    // The line is three pixels thick on caps at least 20 high and two on smaller ones.
    c.Box(1, cy - 1, c.w - 2, cy + (c.h >= 20 ? 1 : 0), colour);
    c.HLine(2, c.w - 3, cy - 4, RGB(110, 112, 120));
    c.HLine(2, c.w - 3, cy + 4, RGB(110, 112, 120));
  } else {
    const int cx = c.w / 2;
    c.Box(cx - 1, 1, cx + (c.w >= 20 ? 1 : 0), c.h - 2, colour);
  }
}

void DrawElement(Canvas& c, const SkinBitmapSpec& spec) {
  const std::string_view name = spec.name;
  const COLORREF colour = ColourByName(name);
  // The name decides the shape. Caps take their colour from ColourByName, while the lit switches
  // in the last branch take theirs from the table behind LookOf.
  if (name.find("Fader_Knob") != std::string_view::npos || name.find("Vert_Knob") != std::string_view::npos) {
    FaderCap(c, colour, true);
  } else if (name.find("Horz_Knob") != std::string_view::npos) {
    FaderCap(c, colour, false);
  } else if (name.find("XYPan_Pointer") != std::string_view::npos) {
    // The same colour as the face of XyPad, so the corners around the round pointer do not stand
    // out on the pad.
    c.Box(0, 0, c.w - 1, c.h - 1, RGB(20, 24, 28));
    c.Disc((c.w - 1) / 2.0, (c.h - 1) / 2.0, c.w / 2.0 - 0.5, RGB(255, 220, 60));
    c.Disc((c.w - 1) / 2.0, (c.h - 1) / 2.0, c.w / 5.0, RGB(40, 30, 0));
  } else {
    const LitLook look = LookOf(name);
    LitFace(c, look.colour, look.legend);
  }
}

// ==== meters and LEDs ========================================================================
COLORREF MeterColour(int fromBottom, int height) {
  // Position as a percentage of the height. In a meter 100 rows high, rows 0 to 64 from the bottom
  // are green, 65 to 84 yellow and the rest red.
  const int pct = fromBottom * 100 / std::max(1, height);
  if (pct < 65) return RGB(40, 225, 60);
  if (pct < 85) return RGB(240, 215, 30);
  return RGB(245, 50, 35);
}

// Draws the fully lit meter. arg = 1 asks for two columns side by side, and arg2 is the number of
// rows at the top that form the clip lamp.
void DrawMeter(Canvas& c, const SkinBitmapSpec& spec) {
  const bool pair = spec.arg == 1;
  const int clipRows = spec.arg2;
  c.Box(0, 0, c.w - 1, c.h - 1, RGB(8, 9, 9));
  // Leaves one or two dark columns between the pair: a width of 9 gives columns 0..3 and 5..8, a
  // width of 10 gives 0..3 and 6..9.
  const int columnWidth = pair ? (c.w - 1) / 2 : c.w;
  for (int y = 0; y < c.h; ++y) {
    // Colours and gaps count from the bottom, so segments start in the same way at the foot of a
    // meter of any height.
    const int fromBottom = c.h - 1 - y;
    const bool gap = (fromBottom % 3) == 2;
    COLORREF col = MeterColour(fromBottom, c.h);
    if (gap) col = Scale(col, 45);
    // Overrides the scale colour in the clip rows. The last of them is almost black and divides
    // the lamp from the scale; with clipRows = 0 this never applies.
    if (y < clipRows) col = (y == clipRows - 1) ? RGB(40, 0, 0) : RGB(255, 30, 20);
    if (pair) {
      c.HLine(0, columnWidth - 1, y, col);
      c.HLine(c.w - columnWidth, c.w - 1, y, col);
    } else {
      c.HLine(0, c.w - 1, y, col);
    }
  }
}

void DrawGainReduction(Canvas& c) {
  for (int x = 0; x < c.w; ++x) {
    // Every eighth column is dark, which cuts the yellow to orange run into segments seven pixels
    // wide.
    const COLORREF col = (x % 8 == 7) ? RGB(90, 40, 0) : Mix(RGB(255, 200, 40), RGB(255, 90, 20), x * 256 / c.w);
    c.VLine(x, 0, c.h - 1, col);
  }
}

// Seven segments (a-g) of the 16 LED glyphs '0'-'9', ':', '.', '<', '>', '-', '+'.
void DrawLed(Canvas& c, const SkinBitmapSpec& spec) {
  c.Box(0, 0, c.w - 1, c.h - 1, RGB(6, 14, 6));
  const COLORREF on = RGB(70, 255, 90), off = RGB(16, 36, 18);
  // Position of the glyph in the order given above: 0 to 9 are the digits, 10 the colon, and so on
  // to 15 for the plus sign.
  const int g = spec.arg;
  // The colon returns early, so it shows no unlit segments; every other glyph has them in the
  // background.
  if (g == 10) {
    c.Box(c.w / 2 - 1, c.h / 3 - 1, c.w / 2, c.h / 3, on);
    c.Box(c.w / 2 - 1, 2 * c.h / 3 - 1, c.w / 2, 2 * c.h / 3, on);
    return;
  }
  // Bit n of an entry lights the segment drawn by seg(n, ...) below.
  static const uint8_t kDigits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  uint8_t segments = 0;
  if (g < 10) segments = kDigits[g];
  else if (g == 14) segments = 0x40;
  // The right margin is wider than the left to leave room for the decimal point. Boxes include
  // both ends, so the outer segments come out th + 1 pixels thick and the middle one th.
  const int l = 2, r = c.w - 4, t = 2, b = c.h - 3, m = (t + b) / 2, th = spec.arg2 == 0 ? 1 : 2;
  // Unlit segments are drawn too, in the dim colour, as on a real display.
  auto seg = [&](int bit, int x0, int y0, int x1, int y1) { c.Box(x0, y0, x1, y1, (segments >> bit) & 1 ? on : off); };
  seg(0, l + 1, t, r - 1, t + th);
  seg(1, r - th, t + 1, r, m - 1);
  seg(2, r - th, m + 1, r, b - 1);
  seg(3, l + 1, b - th, r - 1, b);
  seg(4, l, m + 1, l + th, b - 1);
  seg(5, l, t + 1, l + th, m - 1);
  seg(6, l + 1, m, r - 1, m + th - 1);
  const int cx = (l + r) / 2;
  if (g == 11) c.Box(r + 1, b - 1, r + 2, b, on);
  // Two strokes leave the middle row upwards and downwards together, moving one pixel sideways for
  // every two rows. The line after it mirrors this.
  if (g == 12) for (int i = 0; i <= (b - t) / 2; ++i) c.Px(cx + i / 2 - 2, m - i, on), c.Px(cx + i / 2 - 2, m + i, on);
  if (g == 13) for (int i = 0; i <= (b - t) / 2; ++i) c.Px(cx - i / 2 + 2, m - i, on), c.Px(cx - i / 2 + 2, m + i, on);
  if (g == 15) {
    c.Box(l + 2, m - th / 2, r - 2, m - th / 2 + th - 1, on);
    c.Box(cx - th / 2, t + 3, cx - th / 2 + th - 1, b - 3, on);
  }
}

// ==== window furniture =======================================================================
void DrawLabels(Canvas& c, const SkinBitmapSpec& spec, bool pressed) {
  // Shared by bars, panels and the system part of the title. Later labels are drawn over earlier
  // ones.
  for (const SkinLabel& label : spec.labels) {
    const LayoutRect& r = label.rect;
    const int textHeight = TextHeightFor(std::min(r.bottom - r.top + 1, 18));
    switch (label.style) {
      case SL_BUTTON:
        c.Box(r, kSwitchFace);
        c.Edge(r.left, r.top, r.right, r.bottom, true);
        c.Text(r.left + 1, r.top, r.right - 1, r.bottom, label.text, kText, textHeight, true);
        break;
      case SL_CELL:
        // Only cells react to `pressed`: they turn green and their edge changes from raised to
        // sunken. The other styles look the same in both pictures.
        c.Box(r, pressed ? RGB(60, 220, 80) : kLampOff);
        c.Edge(r.left, r.top, r.right, r.bottom, !pressed);
        break;
      case SL_WELL:
        ValueBox(c, r, false);
        if (!label.text.empty()) c.Text(r.left, r.top, r.right, r.bottom, label.text, kDimText, textHeight);
        break;
      case SL_TEXT:
        c.Text(r.left, r.top, r.right, r.bottom, label.text, kText, textHeight, false, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        break;
      default: break;
    }
  }
}

// Labels are drawn last because the gradient and edge lines fill the whole canvas.
void DrawBar(Canvas& c, const SkinBitmapSpec& spec) {
  for (int y = 0; y < c.h; ++y) c.HLine(0, c.w - 1, y, Mix(RGB(66, 67, 74), RGB(40, 41, 46), y * 256 / std::max(1, c.h)));
  c.HLine(0, c.w - 1, 0, kHighlight);
  c.HLine(0, c.w - 1, c.h - 1, kShadow);
  DrawLabels(c, spec, false);
}

void DrawPanel(Canvas& c, const SkinBitmapSpec& spec) {
  Brushed(c, 0, 0, c.w - 1, c.h - 1, RGB(50, 51, 57));
  c.Edge(0, 0, c.w - 1, c.h - 1, true);
  // arg = 1 asks for the picture with pressed cells; the background is identical, so the two
  // pictures differ in the cells alone.
  DrawLabels(c, spec, spec.arg == 1);
}

void DrawTitle(Canvas& c, const SkinBitmapSpec& spec) {
  // arg2 chooses the blue MON colours or the grey ones, while arg selects which part of the title
  // bar is drawn on top.
  const bool mon = spec.arg2 == 1;
  const COLORREF top = mon ? RGB(40, 70, 120) : RGB(74, 76, 86), bottom = mon ? RGB(18, 32, 60) : RGB(30, 31, 36);
  for (int y = 0; y < c.h; ++y) c.HLine(0, c.w - 1, y, Mix(top, bottom, y * 256 / std::max(1, c.h)));
  c.HLine(0, c.w - 1, 0, Mix(top, RGB(255, 255, 255), 60));
  c.HLine(0, c.w - 1, c.h - 1, kShadow);
  // Doubles the small marks on title bars at least 40 pixels high.
  const int s = c.h >= 40 ? 2 : 1;
  switch (spec.arg) {
    case TB_BEGIN:
    case TB_MAIN_BEGIN:
      c.Box(2, 3, 4 + s, c.h - 4, spec.arg == TB_MAIN_BEGIN ? RGB(235, 200, 40) : (mon ? RGB(80, 150, 255) : RGB(140, 142, 150)));
      break;
    case TB_SYS:
    case TB_SYS_REMOTE:
      DrawLabels(c, spec, false);
      break;
    case TB_NET_ON:
    case TB_NET_OFF:
      c.Disc(c.w / 2.0, c.h / 2.0, c.h / 4.0, spec.arg == TB_NET_ON ? RGB(60, 230, 80) : RGB(90, 30, 30));
      break;
    case TB_NET_BOX:
    case TB_CAPTION_BOX:
      ValueBox(c, R(1, 1, c.w - 2, c.h - 2), false);
      break;
    case TB_CLOSE:
    case TB_OK:
    case TB_LOCK: {
      const LayoutRect r = R(1, 1, c.w - 2, c.h - 2);
      c.Box(r, kSwitchFace);
      c.Edge(r.left, r.top, r.right, r.bottom, true);
      const char* text = spec.arg == TB_CLOSE ? "X" : spec.arg == TB_OK ? "Ok" : "L";
      // The lock gets a drawn padlock in place of text: a yellow body with a raised frame above
      // it.
      if (spec.arg == TB_LOCK) {
        const int cx = c.w / 2, cy = c.h / 2;
        c.Box(cx - 4 * s, cy - 1, cx + 4 * s, cy + 4 * s, RGB(235, 200, 40));
        c.Edge(cx - 3 * s, cy - 5 * s, cx + 3 * s, cy - 1, true);
      } else {
        c.Text(r.left, r.top, r.right, r.bottom, text, kText, TextHeightFor(std::min(c.h, 18)), true);
      }
      break;
    }
    default: break;
  }
}

void DrawPattern(Canvas& c, const SkinBitmapSpec& spec) {
  static const COLORREF kBases[4] = {RGB(36, 37, 42), RGB(48, 48, 54), RGB(40, 44, 52), RGB(30, 30, 34)};
  // The clamp turns an arg outside 0..3 into the nearest valid pattern instead of reading past the
  // table.
  const COLORREF base = kBases[std::clamp(spec.arg, 0, 3)];
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      // Grain changes with every pixel here, unlike the streaks of Brushed. Pixels whose x + y is
      // a multiple of 16 are three steps lighter, which forms diagonal lines that continue across
      // tiles whose sides are multiples of 16.
      const int g = Grain(x, y) + (((x + y) % 16 == 0) ? 3 : 0);
      c.Px(x, y, RGB(std::clamp(GetRValue(base) + g, 0, 255), std::clamp(GetGValue(base) + g, 0, 255),
                     std::clamp(GetBValue(base) + g, 0, 255)));
    }
}

void DrawPlateBitmap(Canvas& c, const SkinBitmapSpec& spec) {
  const COLORREF face = spec.arg == 2 ? RGB(170, 190, 210) : spec.arg == 1 ? RGB(200, 200, 190) : RGB(190, 192, 196);
  for (int y = 0; y < c.h; ++y) c.HLine(0, c.w - 1, y, Mix(face, Scale(face, 75), y * 256 / c.h));
  c.Edge(0, 0, c.w - 1, c.h - 1, true);
}

void DrawLamp(Canvas& c, const SkinBitmapSpec& spec) {
  for (int y = 0; y < c.h; ++y)
    c.HLine(0, c.w - 1, y, Mix(Mix(spec.colour, RGB(255, 255, 255), 70), Scale(spec.colour, 70), y * 256 / std::max(1, c.h)));
  c.Edge(0, 0, c.w - 1, c.h - 1, true);
}

void DrawPopupFader(Canvas& c) {
  Brushed(c, 0, 0, c.w - 1, c.h - 1, RGB(40, 41, 46));
  const int cx = c.w / 2;
  c.Box(cx - 2, 14, cx + 1, c.h - 19, kWell);
  c.Edge(cx - 2, 14, cx + 1, c.h - 19, false);
  // Marks follow every 20 pixels from the top of the slot, so the last one need not coincide with
  // the slot's lower end.
  for (int y = 14; y <= c.h - 19; y += 20) {
    c.HLine(2, cx - 5, y, kDimText);
    c.HLine(cx + 4, c.w - 3, y, kDimText);
  }
}

// ==== cursors and program pictures ===========================================================
// Cursor images: black on a white outline over a magenta key colour (the transparent colour).
void DrawCursor(Canvas& c, const SkinBitmapSpec& spec) {
  // CursorFileBytes compares whole colours, so the shapes here use flat fills. The blended rim of
  // a Disc would leave pixels that are neither key nor ink.
  const COLORREF key = RGB(255, 0, 255), ink = RGB(0, 0, 0), rim = RGB(255, 255, 255);
  c.Box(0, 0, c.w - 1, c.h - 1, key);
  auto arrow = [&](int x, int y, int dx, int dy) {  // arrow head pointing (dx, dy) from (x, y)
    // Rows of 1, 3, 5, 7 and 9 pixels, each one step further back from the tip.
    for (int i = 0; i < 5; ++i) {
      if (dx) c.VLine(x - dx * i, y - i, y + i, ink);
      if (dy) c.HLine(x - i, x + i, y - dy * i, ink);
    }
  };
  // Each row is laid in white first and then in black one pixel shorter at either end, which
  // leaves the outline.
  auto pointer = [&]() {
    for (int y = 0; y < 16; ++y) {
      c.HLine(1, 1 + y * 10 / 16, y + 1, rim);
      if (y > 0) c.HLine(2, 1 + y * 10 / 16 - 1, y + 1, ink);
    }
  };
  switch (spec.arg) {
    case 0: case 1: case 2: {
      const int cx = 15, cy = 15;
      // Value 0 draws both axes, 1 the vertical one only and 2 the horizontal one only.
      if (spec.arg != 2) { c.VLine(cx, 4, 26, ink); arrow(cx, 4, 0, -1); arrow(cx, 26, 0, 1); }
      if (spec.arg != 1) { c.HLine(4, 26, cy, ink); arrow(4, cy, -1, 0); arrow(26, cy, 1, 0); }
      break;
    }
    case 3:  // hand
      c.Box(10, 2, 14, 14, rim); c.Box(11, 3, 13, 14, ink);
      c.Box(8, 12, 22, 24, rim); c.Box(9, 13, 21, 23, ink);
      break;
    case 4:  // plus / minus
      c.Box(6, 9, 18, 11, ink); c.Box(11, 4, 13, 16, ink); c.Box(6, 20, 18, 22, ink);
      break;
    case 8:  // cross hair
      c.HLine(4, 26, 15, ink); c.VLine(15, 4, 26, ink);
      break;
    case 12: break;  // blank
    // The remaining values show the arrow pointer, some with a badge at the lower right: a plus
    // for 6 and 11, a frame for 7 and a bar for 9 to 11. Value 11 gets both plus and bar.
    default: {
      pointer();
      if (spec.arg == 6 || spec.arg == 11) { c.Box(18, 22, 28, 24, ink); c.Box(22, 18, 24, 28, ink); }
      if (spec.arg == 7) c.Edge(16, 18, 28, 28, false);
      if (spec.arg >= 9 && spec.arg <= 11) c.Box(16, 18, 26, 20, ink);
      break;
    }
  }
}

void DrawIcon(Canvas& c) {
  c.Box(0, 0, c.w - 1, c.h - 1, RGB(30, 30, 34));
  c.Edge(0, 0, c.w - 1, c.h - 1, true);
  // Fixed positions that reach x = 26 and y = 27. On a smaller canvas Px would cut the picture
  // off.
  const int xs[4] = {6, 12, 18, 24};
  const int knob[4] = {8, 18, 12, 22};
  for (int i = 0; i < 4; ++i) {
    c.VLine(xs[i], 4, 27, kWell);
    c.Box(xs[i] - 2, knob[i], xs[i] + 2, knob[i] + 3, i == 3 ? RGB(230, 55, 45) : RGB(240, 205, 40));
  }
}

void DrawAbout(Canvas& c) {
  for (int y = 0; y < c.h; ++y) c.HLine(0, c.w - 1, y, Mix(RGB(60, 62, 72), RGB(16, 16, 20), y * 256 / c.h));
  c.Edge(0, 0, c.w - 1, c.h - 1, true);
  for (int i = 0; i < 8; ++i) {
    const int x = 20 + i * 20;
    c.VLine(x, 48, 108, kWell);
    // A fixed formula that scatters the caps: 60, 97, 94, 91 and so on down to 79. Each cap is
    // seven pixels high and stays within the slot from 48 to 108.
    const int k = 60 + ((i * 37) % 40);
    c.Box(x - 6, k, x + 6, k + 6, i < 6 ? RGB(240, 205, 40) : RGB(230, 55, 45));
  }
  c.Text(0, 6, c.w - 1, 30, "KUV64", RGB(240, 205, 40), 20, true);
  c.Text(0, 28, c.w - 1, 44, "Live Sound Console", kText, 10);
}

}  // namespace

// A null name is treated like an empty one and gives the light grey fallback.
COLORREF KindColour(const char* colourName) { return ColourByName(colourName ? colourName : ""); }

// ==== entry point and BMP images =============================================================
HBITMAP RenderSkinBitmap(const SkinBitmapSpec& spec) {
  // Several recipes divide by the canvas height or width, so sizes of zero must be turned away
  // before drawing starts.
  if (spec.width <= 0 || spec.height <= 0) return nullptr;
  Canvas c;
  if (!c.Create(spec.width, spec.height)) return nullptr;
  switch (spec.recipe) {
    case SR_MODULE: DrawModule(c, spec); break;
    case SR_TOUCH_SECTION: DrawTouchPage(c, spec); break;
    case SR_ELEMENT: DrawElement(c, spec); break;
    case SR_METER: DrawMeter(c, spec); break;
    case SR_GR_METER: DrawGainReduction(c); break;
    case SR_TILE:
      for (int y = 0; y < c.h; ++y) c.HLine(0, c.w - 1, y, Mix(RGB(58, 59, 66), RGB(34, 35, 40), y * 256 / c.h));
      c.HLine(0, c.w - 1, c.h - 1, kShadow);
      break;
    case SR_BAR: DrawBar(c, spec); break;
    case SR_LED: DrawLed(c, spec); break;
    case SR_PATTERN: DrawPattern(c, spec); break;
    case SR_PLATE: DrawPlateBitmap(c, spec); break;
    case SR_BUTTON:
      c.Box(0, 0, c.w - 1, c.h - 1, kSwitchFace);
      c.Edge(0, 0, c.w - 1, c.h - 1, true);
      c.Edge(1, 1, c.w - 2, c.h - 2, true);
      break;
    case SR_TITLE: DrawTitle(c, spec); break;
    case SR_LAMP: DrawLamp(c, spec); break;
    case SR_PANEL: DrawPanel(c, spec); break;
    case SR_POPUP_FADER: DrawPopupFader(c); break;
    // The popup's knob is the yellow cap of a vertical fader.
    case SR_POPUP_KNOB: FaderCap(c, RGB(240, 205, 40), true); break;
    case SR_CURSOR: DrawCursor(c, spec); break;
    case SR_ICON: DrawIcon(c); break;
    case SR_ABOUT: DrawAbout(c); break;
    default: break;
  }
  // The caller owns the returned bitmap and has to free it with DeleteObject. A recipe not listed
  // above still yields a bitmap, with nothing drawn on it.
  return c.Release();
}

// Draws a layout passed in directly, without a bitmap spec. Switch faces get no lamps, and
// ownership of the result is as for RenderSkinBitmap.
HBITMAP RenderLayoutPicture(const ModuleLayout& layout, int32_t kind, bool mon, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  Canvas c;
  if (!c.Create(width, height)) return nullptr;
  DrawLayout(c, layout, kind, mon, false);
  return c.Release();
}

std::vector<uint8_t> BitmapFileBytes(HBITMAP bitmap) {
  BITMAP bm{};
  // Only a 24-bit DIB section passes: an ordinary device bitmap has no bmBits to read. Every
  // refusal gives an empty vector.
  if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm || !bm.bmBits || bm.bmBitsPixel != 24) return {};
  const uint32_t rowBytes = (static_cast<uint32_t>(bm.bmWidth) * 3 + 3) & ~3u;
  // A 5 by 2 image has rows of 16 bytes, so 32 bytes of pixels and a file of 86.
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(bm.bmHeight);
  std::vector<uint8_t> out(14 + 40 + imageBytes);
  // Writes byte by byte, lowest first, as the format demands, with no concern for alignment.
  auto put16 = [&](size_t at, uint32_t v) { out[at] = v & 255; out[at + 1] = (v >> 8) & 255; };
  auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<uint32_t>(out.size()));
  // Offset of the pixels: 14 bytes of file header plus 40 of info header.
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(bm.bmWidth));
  // A positive height declares bottom-up rows, which matches how Canvas stores them.
  put32(22, static_cast<uint32_t>(bm.bmHeight));
  put16(26, 1);
  put16(28, 24);
  put32(34, imageBytes);
  put32(38, 2835);
  put32(42, 2835);
  GdiFlush();
  // Memory and file use the same row order, byte order and padding, so the whole image can be
  // copied in one go.
  std::memcpy(out.data() + 54, bm.bmBits, imageBytes);
  return out;
}

// Builds an icon or cursor file with one image: directory, info header, colour rows, then a
// one-bit mask derived from the `transparent` colour. hotX and hotY count from the top left and
// matter for cursors only.
std::vector<uint8_t> CursorFileBytes(HBITMAP bitmap, bool icon, int hotX, int hotY, COLORREF transparent) {
  BITMAP bm{};
  // The size limit comes from the directory entry, which has a single byte each for width and
  // height.
  if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm || !bm.bmBits || bm.bmBitsPixel != 24 ||
      bm.bmWidth > 256 || bm.bmHeight > 256)
    return {};
  GdiFlush();
  const uint32_t w = static_cast<uint32_t>(bm.bmWidth), h = static_cast<uint32_t>(bm.bmHeight);
  // Mask rows hold one bit per pixel and are padded to four bytes: 32 pixels take 4 bytes, 33 take
  // 8.
  const uint32_t xorStride = (w * 3 + 3) & ~3u, andStride = ((w + 31) / 32) * 4;
  // For 32 by 32 pixels this is 40 + 3072 + 128 = 3240, and the file is 22 bytes longer.
  const uint32_t imageBytes = 40 + xorStride * h + andStride * h;
  // Starting from zeros leaves the reserved fields unset and makes every mask bit opaque until the
  // loop below sets it.
  std::vector<uint8_t> out(6 + 16 + imageBytes, 0);
  auto put16 = [&](size_t at, uint32_t v) { out[at] = v & 255; out[at + 1] = (v >> 8) & 255; };
  auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
  put16(2, icon ? 1 : 2);
  put16(4, 1);
  // A size of 256 wraps to 0 here, and the format reads 0 as 256.
  out[6] = static_cast<uint8_t>(w & 255);
  out[7] = static_cast<uint8_t>(h & 255);
  // The same two fields have different meanings: planes and bits per pixel in an icon, the hot
  // spot in a cursor.
  put16(10, icon ? 1 : static_cast<uint32_t>(hotX));
  put16(12, icon ? 24 : static_cast<uint32_t>(hotY));
  put32(14, imageBytes);
  // The image starts right after the 6 byte header and the single 16 byte directory entry.
  put32(18, 22);
  const size_t img = 22;
  put32(img, 40);
  put32(img + 4, w);
  // The format counts colour rows and mask rows together, so the height is given twice over.
  put32(img + 8, h * 2);
  put16(img + 12, 1);
  put16(img + 14, 24);
  put32(img + 20, xorStride * h + andStride * h);
  const uint8_t* bits = static_cast<const uint8_t*>(bm.bmBits);
  const uint32_t srcStride = (w * 3 + 3) & ~3u;
  std::memcpy(out.data() + img + 40, bits, static_cast<size_t>(srcStride) * h);
  // Mask rows, bottom-up like the colour rows: 1 = transparent.
  for (uint32_t row = 0; row < h; ++row) {
    const uint8_t* s = bits + static_cast<size_t>(row) * srcStride;
    // The mask block begins after all the colour rows. Source, colour and mask rows are all
    // bottom-up, so one row index serves the three.
    uint8_t* mask = out.data() + img + 40 + static_cast<size_t>(xorStride) * h + static_cast<size_t>(row) * andStride;
    uint8_t* colour = out.data() + img + 40 + static_cast<size_t>(row) * xorStride;
    for (uint32_t x = 0; x < w; ++x) {
      // Exact comparison: a pixel that differs from the key by one step in any channel stays
      // opaque.
      if (RGB(s[x * 3 + 2], s[x * 3 + 1], s[x * 3]) != transparent) continue;
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the second byte of the row.
      mask[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      // Masked pixels must also be black, because the colour is combined with the screen by XOR
      // there and any other value would tint or invert the background.
      colour[x * 3] = colour[x * 3 + 1] = colour[x * 3 + 2] = 0;
    }
  }
  return out;
}
