// Blits and raster operations: BitBlt, StretchBlt, PatBlt and the brush fill used by shapes.
//
// A raster operation is a boolean function of pattern (P), source (S) and destination (D); its
// code byte holds the result for each of the eight combinations (index P<<2 | S<<1 | D). Rows
// are loaded as 0x00RRGGBB words, combined, and stored back.
#include <algorithm>
#include <cstring>

#include "gdi/gdi_internal.h"

namespace kuv::gdi {

namespace {

// Draws rectangles by working row by row: load the operands the code depends on, map their
// colours, combine, store. PatBlt, BitBlt and StretchBlt lock the DCs, resolve them to surfaces,
// clip, and then lock the surfaces; the order matters because a surface is known only once its DC
// is held and resolved. PatBlt, BitBlt and FillWithBrush leave the rows to RunRows, while
// StretchBlt scales in a loop of its own. These row buffers belong to the thread, so blits on
// different threads don't share them, and they only grow.
thread_local std::vector<uint32_t> tRowD, tRowS, tRowP, tRowT;

// An operand matters if flipping its index bit changes some result. Here entries k and k + 2 are
// compared: 0xCC gives 0x33, so it reads the source, while 0xF0 gives 0 and does not.
bool UsesS(uint8_t c) { return ((c >> 2) ^ c) & 0x33; }
bool UsesP(uint8_t c) { return ((c >> 4) ^ c) & 0x0F; }
bool UsesD(uint8_t c) { return ((c >> 1) ^ c) & 0x55; }

// Common codes have their own loops. p or s may be null only if the code does not depend on it.
// Results keep the top byte zero.
void Combine(uint8_t code, int n, const uint32_t* __restrict p, const uint32_t* __restrict s,
             uint32_t* __restrict d) {
  switch (code) {
    case 0xCC: for (int i = 0; i < n; i++) d[i] = s[i]; return;
    case 0xF0: for (int i = 0; i < n; i++) d[i] = p[i]; return;
    case 0x55: for (int i = 0; i < n; i++) d[i] = ~d[i] & 0xFFFFFF; return;
    case 0x00: for (int i = 0; i < n; i++) d[i] = 0; return;
    case 0xFF: for (int i = 0; i < n; i++) d[i] = 0xFFFFFF; return;
    case 0x66: for (int i = 0; i < n; i++) d[i] ^= s[i]; return;
    case 0x88: for (int i = 0; i < n; i++) d[i] &= s[i]; return;
    case 0xEE: for (int i = 0; i < n; i++) d[i] |= s[i]; return;
    case 0x5A: for (int i = 0; i < n; i++) d[i] ^= p[i]; return;
    case 0x33: for (int i = 0; i < n; i++) d[i] = ~s[i] & 0xFFFFFF; return;
    default: break;
  }
  for (int i = 0; i < n; i++) {
    // Builds the result from the table, 32 bits at a time: for each set code bit, the mask of
    // positions where P, S and D match that index. Code 0xB8 has bits 3, 4, 5 and 7 set and yields
    // P where S is 0 and D where S is 1.
    uint32_t pv = p ? p[i] : 0, sv = s ? s[i] : 0, dv = d[i], r = 0;
    for (int k = 0; k < 8; k++)
      if (code & (1 << k)) r |= ((k & 4) ? pv : ~pv) & ((k & 2) ? sv : ~sv) & ((k & 1) ? dv : ~dv);
    d[i] = r & 0xFFFFFF;
  }
}

uint32_t ToMono(uint32_t rgb) {
  int lum = ((rgb >> 16) & 0xff) + ((rgb >> 8) & 0xff) + (rgb & 0xff);
  // The threshold is half of the brightest sum, 765: grey 128 sums to 384 and turns white, grey
  // 127 sums to 381 and turns black.
  return lum >= 384 ? 0xFFFFFF : 0;
}

// How the pattern of a brush reaches the destination.
struct PatternInfo {
  uint32_t solid = 0;
  // Borrowed from the brush, which must outlive this struct. When null, solid is used instead.
  Surface* pattern = nullptr;  // BS_PATTERN
  int orgX = 0, orgY = 0;      // surface coordinates of the pattern's (0, 0)
  bool mapMono = false;        // monochrome pattern onto a colour destination
  bool toMono = false;         // colour pattern onto a monochrome destination
  uint32_t mono0 = 0, mono1 = 0xFFFFFF;
};

PatternInfo MakePattern(const BrushObj& b, const DcObj& dc, const Target& t, const Surface& dst) {
  PatternInfo pi;
  // The pattern is anchored to the device and brush origin, not to the filled shape, so
  // neighbouring fills join without a seam.
  pi.orgX = t.devX + dc.brushOrg.x;
  pi.orgY = t.devY + dc.brushOrg.y;
  bool monoDst = dst.bpp == 1;
  if (b.style == BS_PATTERN && b.pattern) {
    pi.pattern = b.pattern.get();
    pi.mapMono = b.pattern->bpp == 1 && !monoDst;
    pi.toMono = b.pattern->bpp != 1 && monoDst;
    // Clear pattern bits take the text colour and set bits the background colour.
    pi.mono0 = ColorToPixel(dc.textColor);
    pi.mono1 = ColorToPixel(dc.bkColor);
  } else {
    pi.solid = ColorToPixel(b.color);
    if (monoDst) pi.solid = ToMono(pi.solid);
  }
  return pi;
}

void PatternRow(const PatternInfo& pi, int x, int y, int n, uint32_t* out) {
  if (!pi.pattern) {
    for (int i = 0; i < n; i++) out[i] = pi.solid;
    return;
  }
  Surface& ps = *pi.pattern;
  int pw = ps.width, ph = ps.height;
  // The remainder of a negative number is negative in C++, so ph is added and the remainder taken
  // again: one row above the origin with ph = 8 gives 7, the last row.
  int py = ((y - pi.orgY) % ph + ph) % ph;
  // A buffer apart from tRowP, because RunRows passes tRowP as the output of this function.
  if ((int)tRowT.size() < pw) tRowT.resize(pw);
  uint32_t* row = tRowT.data();
  LoadRow(ps, 0, py, pw, row);
  if (pi.mapMono)
    for (int i = 0; i < pw; i++) row[i] = row[i] ? pi.mono1 : pi.mono0;
  if (pi.toMono)
    for (int i = 0; i < pw; i++) row[i] = ToMono(row[i]);
  int px = ((x - pi.orgX) % pw + pw) % pw;
  for (int i = 0; i < n; i++) {
    out[i] = row[px];
    if (++px == pw) px = 0;
  }
}

// Where the source of a blit comes from and how its pixels map onto the destination.
struct SourceInfo {
  Surface* s = nullptr;
  int dx = 0, dy = 0;  // source surface coordinate = destination surface coordinate + (dx, dy)
  bool mapMono = false, toMono = false;
  uint32_t mono0 = 0, mono1 = 0xFFFFFF, srcBk = 0xFFFFFF;
};

// A colour source becomes white only where it equals the source DC's background colour exactly;
// brightness plays no part, unlike in ToMono.
void MapSourceRow(const SourceInfo& si, uint32_t* row, int n) {
  if (si.mapMono)
    for (int i = 0; i < n; i++) row[i] = row[i] ? si.mono1 : si.mono0;
  else if (si.toMono)
    for (int i = 0; i < n; i++) row[i] = row[i] == si.srcBk ? 0xFFFFFF : 0;
}

void RunRows(Surface& d, const RECT& r, uint8_t code, const PatternInfo* pi, const SourceInfo* si) {
  int n = r.right - r.left;
  if (n <= 0 || r.bottom <= r.top) return;
  // The three buffers are resized together, so the size of one stands for the others.
  if ((int)tRowD.size() < n) tRowD.resize(n), tRowS.resize(n), tRowP.resize(n);
  uint32_t* D = tRowD.data();
  uint32_t* S = (si && UsesS(code)) ? tRowS.data() : nullptr;
  uint32_t* P = (pi && UsesP(code)) ? tRowP.data() : nullptr;
  // When the destination is not needed, D still holds leftovers from earlier rows, which Combine
  // overwrites.
  bool needD = UsesD(code);
  // Overlapping copies within one surface run against the direction of the move.
  bool reverse = si && si->s == &d && si->dy < 0;
  for (int k = 0; k < r.bottom - r.top; k++) {
    // With dy = -2, row y reads row y - 2 of the same surface. Going bottom up reads that row
    // before it is overwritten. Sideways overlap does no harm, as the source row is loaded whole
    // before the store.
    int y = reverse ? r.bottom - 1 - k : r.top + k;
    if (needD) LoadRow(d, r.left, y, n, D);
    if (S) {
      LoadRow(*si->s, r.left + si->dx, y + si->dy, n, S);
      MapSourceRow(*si, S, n);
    }
    if (P) PatternRow(*pi, r.left, y, n, P);
    Combine(code, n, P, S, D);
    StoreRow(d, r.left, y, n, D);
  }
  d.MarkDirty(r);
}

// Locks one or two mutexes (deadlock-free when two threads lock the same pair in opposite order).
struct PairLock {
  std::unique_lock<std::mutex> a, b;
  PairLock(std::mutex& x, std::mutex* y) : a(x, std::defer_lock) {
    // Source and destination may be the same object, and a std::mutex must not be locked twice by
    // one thread.
    if (y && y != &x) {
      b = std::unique_lock<std::mutex>(*y, std::defer_lock);
      std::lock(a, b);
    } else {
      a.lock();
    }
  }
};
// The DCs, then their surfaces, of a drawing call.
struct DcLocks : PairLock {
  DcLocks(DcObj& x, DcObj* y) : PairLock(x.lock, y ? &y->lock : nullptr) {}
};
struct SurfaceLocks : PairLock {
  SurfaceLocks(Surface& x, Surface* y) : PairLock(x.lock, y ? &y->lock : nullptr) {}
};

// Logical rectangle -> clipped surface rectangle.
bool DestRect(const Target& t, int x, int y, int w, int h, RECT& r) {
  r = {x + t.ox, y + t.oy, x + t.ox + w, y + t.oy + h};
  return ClipRect(r, t.clip);
}

}  // namespace

// Takes no locks itself and expects r to be clipped already.
void FillWithBrush(Surface& s, const RECT& r, const BrushObj& brush, const DcObj& dc, const Target& t,
                   DWORD rop) {
  if (brush.style == BS_NULL) return;
  PatternInfo pi = MakePattern(brush, dc, t, s);
  RunRows(s, r, (uint8_t)(rop >> 16), &pi, nullptr);
}

}  // namespace kuv::gdi

using namespace kuv::gdi;

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  uint8_t code = (uint8_t)(rop >> 16);
  auto dc = FindDc(hdc);
  // There is no source here, so a code that depends on one is refused.
  if (!dc || UsesS(code)) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A negative extent reaches back from the start: x = 10 with width -4 becomes x = 6 with width
  // 4.
  if (width < 0) x += width, width = -width;
  if (height < 0) y += height, height = -height;
  DcLocks dl(*dc, nullptr);
  Target t;
  if (!ResolveTarget(*dc, t)) return FALSE;
  RECT r;
  // Being clipped away entirely counts as success.
  if (!DestRect(t, x, y, width, height, r)) return TRUE;
  SurfaceLocks sl(*t.surface, nullptr);
  PatternInfo pi;
  if (UsesP(code)) {
    // A missing or null brush draws nothing, but only for codes that read the pattern; others,
    // such as 0x00, need no brush.
    if (!dc->brush || dc->brush->style == BS_NULL) return TRUE;
    pi = MakePattern(*dc->brush, *dc, t, *t.surface);
  }
  RunRows(*t.surface, r, code, &pi, nullptr);
  return TRUE;
}

// The replacement colours for a monochrome source come from the destination DC, but the colour
// that turns white on a monochrome destination comes from the source DC.
static void PrepareSource(SourceInfo& si, DcObj& dst, DcObj& src, Surface& ds, Surface& ss) {
  si.s = &ss;
  si.mapMono = ss.bpp == 1 && ds.bpp != 1;
  si.toMono = ss.bpp != 1 && ds.bpp == 1;
  si.mono0 = ColorToPixel(dst.textColor);
  si.mono1 = ColorToPixel(dst.bkColor);
  si.srcBk = ColorToPixel(src.bkColor);
}

BOOL BitBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY, DWORD rop) {
  uint8_t code = (uint8_t)(rop >> 16);
  // Without a source operand hsrc is never looked up, so it may be null.
  if (!UsesS(code)) return PatBlt(hdst, x, y, width, height, rop);
  auto dst = FindDc(hdst);
  auto src = FindDc(hsrc);
  if (!dst || !src) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (width <= 0 || height <= 0) return TRUE;
  DcLocks dl(*dst, src.get());
  Target td, ts;
  if (!ResolveTarget(*dst, td) || !ResolveTarget(*src, ts)) return FALSE;
  // Clip against the destination, then against the source surface itself.
  RECT r;
  if (!DestRect(td, x, y, width, height, r)) return TRUE;
  // Offset from destination to source surface coordinates: srcX = 3 drawn at surface column 15
  // gives dx = -12, so column 15 reads column 3.
  int dx = (srcX + ts.ox) - (x + td.ox), dy = (srcY + ts.oy) - (y + td.oy);
  // The source clip moved into destination coordinates. Pixels whose source falls outside it are
  // cut from r and keep their old value.
  RECT srcArea{ts.clip.left - dx, ts.clip.top - dy, ts.clip.right - dx, ts.clip.bottom - dy};
  if (!ClipRect(r, srcArea)) return TRUE;
  SurfaceLocks sl(*td.surface, ts.surface.get());
  SourceInfo si;
  PrepareSource(si, *dst, *src, *td.surface, *ts.surface);
  si.dx = dx;
  si.dy = dy;
  PatternInfo pi;
  // Without a brush the pattern stays solid 0, so the operation still runs, with black as its
  // pattern.
  if (UsesP(code) && dst->brush) pi = MakePattern(*dst->brush, *dst, td, *td.surface);
  RunRows(*td.surface, r, code, &pi, &si);
  return TRUE;
}

// Nearest-neighbour scaling; a negative width or height mirrors.
BOOL StretchBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  uint8_t code = (uint8_t)(rop >> 16);
  if (!UsesS(code)) return PatBlt(hdst, x, y, width, height, rop);
  auto dst = FindDc(hdst);
  auto src = FindDc(hsrc);
  if (!dst || !src) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return TRUE;
  bool mirrorX = false, mirrorY = false;
  // Negative extents on both sides cancel out: the flag flips twice and the image is not mirrored.
  if (width < 0) x += width, width = -width, mirrorX = !mirrorX;
  if (height < 0) y += height, height = -height, mirrorY = !mirrorY;
  if (srcWidth < 0) srcX += srcWidth, srcWidth = -srcWidth, mirrorX = !mirrorX;
  if (srcHeight < 0) srcY += srcHeight, srcHeight = -srcHeight, mirrorY = !mirrorY;
  DcLocks dl(*dst, src.get());
  Target td, ts;
  if (!ResolveTarget(*dst, td) || !ResolveTarget(*src, ts)) return FALSE;
  RECT r;
  if (!DestRect(td, x, y, width, height, r)) return TRUE;
  SurfaceLocks sl(*td.surface, ts.surface.get());
  Surface& ds = *td.surface;
  Surface& ss = *ts.surface;
  SourceInfo si;
  PrepareSource(si, *dst, *src, ds, ss);
  PatternInfo pi;
  if (UsesP(code) && dst->brush) pi = MakePattern(*dst->brush, *dst, td, ds);
  int n = r.right - r.left;
  std::vector<uint32_t> D(n), S(n), P(n), srcRow(ss.width), keep(n);
  int x0 = x + td.ox, y0 = y + td.oy;
  for (int yy = r.top; yy < r.bottom; yy++) {
    int64_t j = yy - y0;
    // Counted from the unclipped top edge, so clipping does not shift the scaling: 2 source rows
    // onto 4 give 0, 0, 1, 1, or 1, 1, 0, 0 when mirrored.
    int64_t sj = j * srcHeight / height;
    if (mirrorY) sj = srcHeight - 1 - sj;
    int sy = (int)(srcY + ts.oy + sj);
    if (sy < ts.clip.top || sy >= ts.clip.bottom) continue;
    LoadRow(ss, 0, sy, ss.width, srcRow.data());
    MapSourceRow(si, srcRow.data(), ss.width);
    // Loaded even if the code ignores the destination, because pixels without a source are
    // restored from it.
    LoadRow(ds, r.left, yy, n, D.data());
    for (int i = 0; i < n; i++) {
      int64_t k = (r.left + i) - x0;
      int64_t sk = k * srcWidth / width;
      if (mirrorX) sk = srcWidth - 1 - sk;
      int sx = (int)(srcX + ts.ox + sk);
      keep[i] = sx < ts.clip.left || sx >= ts.clip.right;
      S[i] = keep[i] ? 0 : srcRow[sx];
      // Bit 24 marks a saved pixel, so that a saved black one, whose value is 0, still tests as
      // true below.
      keep[i] = keep[i] ? D[i] | 0x1000000 : 0;
    }
    if (UsesP(code)) PatternRow(pi, r.left, yy, n, P.data());
    Combine(code, n, P.data(), S.data(), D.data());
    for (int i = 0; i < n; i++)
      if (keep[i]) D[i] = keep[i] & 0xFFFFFF;
    StoreRow(ds, r.left, yy, n, D.data());
  }
  ds.MarkDirty(r);
  return TRUE;
}
