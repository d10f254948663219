// Lines, rectangles, fills, inversions, focus rectangles and single pixels.
#include <algorithm>
#include <cstdlib>

#include "gdi/gdi_internal.h"

using namespace kuv::gdi;

namespace {

// The DC locked, its target resolved and its surface locked, for the length of one call.
struct Drawing {
  // Declared before the locks so that it is destroyed after them: the mutex held by dcLock lives
  // inside the DC.
  std::shared_ptr<DcObj> dc;
  std::unique_lock<std::mutex> dcLock, surfaceLock;
  Target t;
  bool ok = false;
  explicit Drawing(HDC hdc) : dc(FindDc(hdc)) {
    if (!dc) {
      SetLastError(ERROR_INVALID_HANDLE);
      return;
    }
    dcLock = std::unique_lock<std::mutex>(dc->lock);
    // Leaves ok false while dc is set. Callers use that difference: an unknown handle is a
    // failure, but a DC whose target does not resolve mostly counts as a successful call that
    // draws nothing.
    if (!ResolveTarget(*dc, t)) return;
    surfaceLock = std::unique_lock<std::mutex>(t.surface->lock);
    ok = true;
  }
  Surface& s() { return *t.surface; }
  // Logical -> clipped surface rectangle; false when nothing is left.
  bool Rect(int l, int tp, int r, int b, RECT& out) {
    out = {l + t.ox, tp + t.oy, r + t.ox, b + t.oy};
    return ClipRect(out, t.clip);
  }
  void Fill(int l, int tp, int r, int b, uint32_t pixel) {
    RECT rc;
    if (!Rect(l, tp, r, b, rc)) return;
    int n = rc.right - rc.left;
    // One row is prepared and stored for every line. On 1-bpp surfaces StoreRow looks at bit 0
    // alone, so any nonzero pixel is first reduced to 1.
    std::vector<uint32_t> row((size_t)n, s().bpp == 1 ? (pixel ? 1u : 0u) : pixel);
    for (int y = rc.top; y < rc.bottom; y++) StoreRow(s(), rc.left, y, n, row.data());
    s().MarkDirty(rc);
  }
  // Takes logical coordinates and drops points outside the clip. The two modes that depend on the
  // old pixel read it back first; the mask then removes the bits that inverting sets above the
  // colour.
  void Plot(int x, int y, uint32_t pixel, int rop2 = R2_COPYPEN) {
    x += t.ox;
    y += t.oy;
    if (x < t.clip.left || x >= t.clip.right || y < t.clip.top || y >= t.clip.bottom) return;
    if (rop2 == R2_XORPEN || rop2 == R2_NOT) {
      uint32_t under = 0;
      LoadRow(s(), x, y, 1, &under);
      pixel = rop2 == R2_NOT ? ~under : under ^ pixel;
      pixel &= s().bpp == 1 ? 1u : 0xFFFFFFu;
    }
    StoreRow(s(), x, y, 1, &pixel);
    s().MarkDirty({x, y, x + 1, y + 1});
  }
  void FillBrush(int l, int tp, int r, int b, const BrushObj& brush, DWORD rop = PATCOPY) {
    RECT rc;
    if (Rect(l, tp, r, b, rc)) FillWithBrush(s(), rc, brush, *dc, t, rop);
  }
};

uint32_t PenPixel(const Drawing& d, COLORREF c) {
  uint32_t p = ColorToPixel(c);
  if (d.t.surface->bpp == 1) {
    // Monochrome surfaces get white or black by the sum of the channels: grey 128 gives 384 and
    // turns white, grey 127 gives 381 and turns black.
    int lum = GetRValue(c) + GetGValue(c) + GetBValue(c);
    p = lum >= 384 ? 0xFFFFFF : 0;
  }
  return p;
}

// A line from (x0, y0) towards (x1, y1). One-pixel pens leave out the end point; wider pens
// stamp a square of their width centred on every point, both ends included. Dotted and dashed
// one-pixel pens run 3-on-3-off and 18-on-6-off; their gaps take the background colour when
// the background mode is opaque.
void DrawLine(Drawing& d, int x0, int y0, int x1, int y1) {
  const PenObj& pen = *d.dc->pen;
  if (pen.style == PS_NULL) return;
  uint32_t color = PenPixel(d, pen.color);
  uint32_t gap = PenPixel(d, d.dc->bkColor);
  bool opaqueGaps = d.dc->bkMode == OPAQUE;
  // Zero means a solid line. The test of on == 0 further down must come before the modulo, which
  // would otherwise divide by zero.
  int on = 0, off = 0;
  if (pen.width == 1 && pen.style == PS_DOT) on = 3, off = 3;
  if (pen.width == 1 && pen.style == PS_DASH) on = 18, off = 6;
  int w = pen.width;
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // Integer Bresenham stepping, with dy kept negative so that one error term serves both axes.
  // From (0, 0) to (4, 2) err starts at 2 and a one-pixel pen plots (0, 0), (1, 1), (2, 1) and (3,
  // 2).
  int err = dx + dy, x = x0, y = y0, step = 0;
  for (;;) {
    bool last = x == x1 && y == y1;
    if (last && w == 1) break;
    if (w > 1) {
      // The square has exactly w pixels a side for odd and even widths: at x = 10, width 3 covers
      // 9 to 11 and width 4 covers 8 to 11.
      d.Fill(x - w / 2, y - w / 2, x - w / 2 + w, y - w / 2 + w, color);
    } else if (on == 0 || step % (on + off) < on) {
      d.Plot(x, y, color, d.dc->rop2);
    } else if (opaqueGaps) {
      d.Plot(x, y, gap);
    }
    if (last) break;
    step++;
    // Doubled once and used for both tests, because the first one may change err. Both can pass in
    // the same round, which makes a diagonal step.
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

}  // namespace

int SetROP2(HDC hdc, int mode) {
  auto dc = FindDc(hdc);
  // Returns 0 for a bad handle or mode; valid modes start at R2_BLACK, which is 1, so 0 cannot be
  // mistaken for an old mode.
  if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
  std::lock_guard<std::mutex> g(dc->lock);
  int old = dc->rop2;
  dc->rop2 = mode;
  return old;
}

int GetROP2(HDC hdc) {
  auto dc = FindDc(hdc);
  if (!dc) return 0;
  std::lock_guard<std::mutex> g(dc->lock);
  return dc->rop2;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  auto dc = FindDc(hdc);
  if (!dc) return FALSE;
  std::lock_guard<std::mutex> g(dc->lock);
  if (old) *old = dc->pos;
  dc->pos = {x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  Drawing d(hdc);
  if (!d.dc) return FALSE;
  POINT from = d.dc->pos;
  // The current position moves even when there is no surface to draw on, so later lines start from
  // the right place.
  d.dc->pos = {x, y};
  if (d.ok) DrawLine(d, from.x, from.y, x, y);
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
  if (!pts || count < 2) return FALSE;
  Drawing d(hdc);
  if (!d.ok) return d.dc ? TRUE : FALSE;
  // Each one-pixel segment leaves out its end, which the next segment draws as its start, so inner
  // corners are not plotted twice, which matters for XOR pens. The DC's current position is
  // neither used nor changed.
  for (int i = 1; i < count; i++) DrawLine(d, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y);
  return TRUE;
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
  Drawing d(hdc);
  if (!d.ok) return d.dc ? TRUE : FALSE;
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  const PenObj& pen = *d.dc->pen;
  const BrushObj& brush = *d.dc->brush;
  if (pen.style == PS_NULL) {
    // Without a pen the filled area is one pixel smaller in each direction.
    d.FillBrush(l, t, r - 1, b - 1, brush);
    return TRUE;
  }
  int w = std::max(1, pen.width);  // wide borders are drawn inside the rectangle
  // The brush fills only what the border leaves. For (0, 0, 10, 8) and a pen of width 1 that is
  // columns 1 to 8 and rows 1 to 6.
  d.FillBrush(l + w, t + w, r - w, b - w, brush);
  uint32_t c = PenPixel(d, pen.color);
  // The top and bottom bands take the full width and the side bands only the rows between them.
  // The minimum and maximum keep a pen wider than the rectangle from painting outside it.
  d.Fill(l, t, r, std::min(b, t + w), c);
  d.Fill(l, std::max(t, b - w), r, b, c);
  d.Fill(l, t + w, std::min(r, l + w), b - w, c);
  d.Fill(std::max(l, r - w), t + w, r, b - w, c);
  return TRUE;
}

int FillRect(HDC hdc, const RECT* rc, HBRUSH hbrush) {
  // The brush is looked up before Drawing takes its locks, and a missing brush returns 0 without
  // touching the DC.
  auto brush = FindBrushOrSysColor(hbrush);
  if (!rc || !brush) return 0;
  Drawing d(hdc);
  if (!d.ok) return d.dc ? 1 : 0;
  d.FillBrush(rc->left, rc->top, rc->right, rc->bottom, *brush);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH hbrush) {
  auto brush = FindBrushOrSysColor(hbrush);
  if (!rc || !brush) return 0;
  Drawing d(hdc);
  if (!d.ok) return d.dc ? 1 : 0;
  int l = rc->left, t = rc->top, r = rc->right, b = rc->bottom;
  if (r <= l || b <= t) return 1;
  d.FillBrush(l, t, r, t + 1, *brush);
  // A rectangle one row high has its top and bottom edge in the same row, already painted above;
  // the test for the right edge does the same for one column.
  if (b - 1 > t) d.FillBrush(l, b - 1, r, b, *brush);
  d.FillBrush(l, t + 1, l + 1, b - 1, *brush);
  if (r - 1 > l) d.FillBrush(r - 1, t + 1, r, b - 1, *brush);
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rc) {
  if (!rc) return FALSE;
  // PatBlt takes a width and height, not right and bottom edges.
  return PatBlt(hdc, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, DSTINVERT);
}

// Inverts every other pixel of the rectangle's one-pixel frame (the dots lie where the device
// x + y is even), each pixel once, so that drawing it twice restores the picture.
BOOL DrawFocusRect(HDC hdc, const RECT* rc) {
  if (!rc) return FALSE;
  Drawing d(hdc);
  if (!d.ok) return d.dc ? TRUE : FALSE;
  int l = rc->left, t = rc->top, r = rc->right, b = rc->bottom;
  if (r <= l || b <= t) return TRUE;
  auto flip = [&](int x, int y) {
    int sx = x + d.t.ox, sy = y + d.t.oy;
    if (sx < d.t.clip.left || sx >= d.t.clip.right || sy < d.t.clip.top || sy >= d.t.clip.bottom) return;
    // Parity is taken from device coordinates, not from the rectangle's corner, so frames at
    // different positions share one dot grid. A 3 x 3 frame at device (0, 0) flips just its four
    // corners.
    if (((sx - d.t.devX) + (sy - d.t.devY)) & 1) return;
    uint32_t p;
    LoadRow(d.s(), sx, sy, 1, &p);
    p = ~p & 0xFFFFFF;
    StoreRow(d.s(), sx, sy, 1, &p);
  };
  for (int x = l; x < r; x++) {
    flip(x, t);
    if (b - 1 > t) flip(x, b - 1);
  }
  // Starts below the top row and stops above the bottom one, since the corners were handled there
  // and a second flip would undo the first.
  for (int y = t + 1; y < b - 1; y++) {
    flip(l, y);
    if (r - 1 > l) flip(r - 1, y);
  }
  RECT dirty;
  // The flips do not mark anything themselves; the whole clipped rectangle is reported once.
  if (d.Rect(l, t, r, b, dirty)) d.s().MarkDirty(dirty);
  return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  Drawing d(hdc);
  if (!d.ok) return CLR_INVALID;
  int sx = x + d.t.ox, sy = y + d.t.oy;
  // Plot would drop such a point silently; testing here lets the caller get CLR_INVALID.
  if (sx < d.t.clip.left || sx >= d.t.clip.right || sy < d.t.clip.top || sy >= d.t.clip.bottom) return CLR_INVALID;
  uint32_t p = PenPixel(d, color);
  d.Plot(x, y, p);
  // The result is the colour as stored, so on a monochrome surface it is black or white and may
  // differ from the one passed in.
  return PixelToColor(p);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  Drawing d(hdc);
  if (!d.ok) return CLR_INVALID;
  int sx = x + d.t.ox, sy = y + d.t.oy;
  // Reading obeys the clip as well: a pixel that exists but lies outside it gives CLR_INVALID.
  if (sx < d.t.clip.left || sx >= d.t.clip.right || sy < d.t.clip.top || sy >= d.t.clip.bottom) return CLR_INVALID;
  uint32_t p;
  LoadRow(d.s(), sx, sy, 1, &p);
  return PixelToColor(p);
}
