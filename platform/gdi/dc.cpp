// Device contexts: creation, object selection, attributes, origins, clipping and device facts.
#include <algorithm>
#include <climits>

#include "gdi/gdi_internal.h"

namespace kuv::gdi {

// The screen's size as the system metrics tell it (the display backend's screen).
void GetScreenSize(int& width, int& height) {
  // Both values come from the system metrics on each call, so nothing here needs refreshing when
  // the screen size changes.
  width = GetSystemMetrics(SM_CXSCREEN);
  height = GetSystemMetrics(SM_CYSCREEN);
}

// Works out where a DC draws right now. The caller holds the DC lock, and the result belongs to
// that one call, because a window's surface can be replaced on resize. It returns false when there
// is nothing to draw on: no bitmap, no source, no surface, or an information DC.
bool ResolveTarget(DcObj& dc, Target& t) {
  POINT origin{0, 0};
  RECT limit{0, 0, 0, 0};
  if (dc.dcKind == DCK_MEMORY) {
    if (!dc.bitmap) return false;
    t.surface = dc.bitmap->surface;
    if (!t.surface) return false;
    // A memory DC has no offset, so device (0, 0) is the bitmap's first pixel and the whole bitmap
    // is the limit.
    limit = {0, 0, t.surface->width, t.surface->height};
  } else if (dc.dcKind == DCK_WINDOW && dc.source) {
    // The source fills in both the origin and the limit; the limit is still in device coordinates
    // here.
    t.surface = dc.source->Resolve(origin, limit);
    if (!t.surface) return false;
  } else {
    return false;
  }
  // Clipping happens in device coordinates first, is then shifted onto the surface, and is finally
  // cut to the surface's own bounds so that no pixel outside its memory is reached. An empty
  // overlap becomes a zero rectangle and the call still succeeds.
  RECT clip = limit;
  if (dc.hasClip && !ClipRect(clip, dc.clip)) clip = {0, 0, 0, 0};
  OffsetRect(&clip, origin.x, origin.y);
  RECT bounds{0, 0, t.surface->width, t.surface->height};
  if (!ClipRect(clip, bounds)) clip = {0, 0, 0, 0};
  t.clip = clip;
  t.devX = origin.x;
  t.devY = origin.y;
  // The viewport moves logical coordinates but not the clip. With origin (10, 30) and viewport (5,
  // 5), logical (0, 0) lands on surface (15, 35), while a device clip starting at (0, 0) starts at
  // (10, 30).
  t.ox = origin.x + dc.viewportOrg.x;
  t.oy = origin.y + dc.viewportOrg.y;
  return true;
}

}  // namespace kuv::gdi

using namespace kuv::gdi;

// A null handle is accepted; any other must name a live DC. The given DC is merely validated, and
// none of its attributes are copied.
HDC CreateCompatibleDC(HDC hdc) {
  if (hdc && !FindDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto dc = std::make_shared<DcObj>();
  dc->kind = K_DC;
  // The kind must be set before InitDcDefaults, which gives the stock bitmap to memory DCs alone.
  dc->dcKind = DCK_MEMORY;
  InitDcDefaults(*dc);
  return (HDC)AddObject(dc);
}

BOOL DeleteDC(HDC hdc) {
  auto dc = FindDc(hdc);
  if (!dc || dc->stock) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Removing the handle first stops new lookups. If two threads delete the same DC, one of them
  // fails here and leaves the cleanup to the other.
  if (!RemoveObject(hdc)) return FALSE;
  std::lock_guard<std::mutex> g(dc->lock);
  // Clearing the mark lets the bitmap be deleted or selected into another DC. Stock bitmaps never
  // carry the mark.
  if (dc->bitmap && !dc->bitmap->stock) dc->bitmap->selectedIn = 0;
  dc->bitmap = nullptr;
  return TRUE;
}

// Called by SelectObject with the DC lock held. A null result means the selection was refused and
// the DC is unchanged.
static HGDIOBJ SelectBitmap(DcObj& dc, HDC hdc, HGDIOBJ h, const std::shared_ptr<BitmapObj>& bm) {
  if (dc.dcKind != DCK_MEMORY) return nullptr;
  // Reselecting the current bitmap has to be answered here, since the exchange below would find
  // the bitmap already taken and refuse it.
  if (bm == dc.bitmap) return h;
  if (!bm->stock) {
    uintptr_t expected = 0;
    // Claims the bitmap in one atomic step, so two DCs racing for it cannot both get it. The claim
    // comes before the old bitmap is released, so a refusal leaves the old selection whole.
    if (!bm->selectedIn.compare_exchange_strong(expected, (uintptr_t)hdc)) return nullptr;
  }
  if (dc.bitmap && !dc.bitmap->stock) dc.bitmap->selectedIn = 0;
  HGDIOBJ old = dc.bitmapHandle;
  dc.bitmap = bm;
  dc.bitmapHandle = h;
  return old;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  auto dc = FindDc(hdc);
  auto o = FindObject(h);
  if (!dc || !o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Regions branch off before the lock is taken because SelectClipRgn locks the DC itself and the
  // mutex is not recursive. The result is a region code cast to a handle, not a previous object.
  if (o->kind == K_REGION) return (HGDIOBJ)(intptr_t)SelectClipRgn(hdc, (HRGN)h);
  std::lock_guard<std::mutex> g(dc->lock);
  HGDIOBJ old = nullptr;
  switch (o->kind) {
    case K_BITMAP:
      return SelectBitmap(*dc, hdc, h, std::static_pointer_cast<BitmapObj>(o));
    case K_BRUSH:
      // The handle and the shared pointer change together: the handle is what callers get back,
      // and the pointer keeps the object alive for drawing even after its handle is deleted.
      old = dc->brushHandle;
      dc->brush = std::static_pointer_cast<BrushObj>(o);
      dc->brushHandle = h;
      return old;
    case K_PEN:
      old = dc->penHandle;
      dc->pen = std::static_pointer_cast<PenObj>(o);
      dc->penHandle = h;
      return old;
    case K_FONT:
      old = dc->fontHandle;
      dc->font = std::static_pointer_cast<FontObj>(o);
      dc->fontHandle = h;
      return old;
    default:
      return nullptr;
  }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  auto dc = FindDc(hdc);
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> g(dc->lock);
  switch (type) {
    case OBJ_BITMAP: return dc->bitmapHandle;
    case OBJ_BRUSH: return dc->brushHandle;
    case OBJ_PEN: return dc->penHandle;
    case OBJ_FONT: return dc->fontHandle;
    default: return nullptr;
  }
}

int GetDeviceCaps(HDC hdc, int index) {
  if (hdc && !FindDc(hdc)) return 0;
  int w, h;
  GetScreenSize(w, h);
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at 96 dots per inch, that is w * 25.4 / 96 in integers. A width of 1920 gives
    // 508, and a height of 1080 gives 285 after truncation.
    case HORZSIZE: return w * 254 / 960;
    case VERTSIZE: return h * 254 / 960;
    case HORZRES: return w;
    case VERTRES: return h;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    default: return 0;
  }
}

// ---- Attributes ----
// One attribute of a DC exchanged or read under its lock; `fail` for a stale handle.
template <typename T>
static T ExchangeAttr(HDC hdc, T DcObj::*field, T value, T fail) {
  // The lookup takes and releases the table lock before the DC lock is taken, so the two are never
  // held together.
  auto dc = FindDc(hdc);
  if (!dc) return fail;
  std::lock_guard<std::mutex> g(dc->lock);
  T old = (*dc).*field;
  (*dc).*field = value;
  return old;
}

template <typename T>
static T ReadAttr(HDC hdc, T DcObj::*field, T fail) {
  auto dc = FindDc(hdc);
  if (!dc) return fail;
  std::lock_guard<std::mutex> g(dc->lock);
  return (*dc).*field;
}

// The mask drops the top byte, so a stored colour can never equal CLR_INVALID and be read as a
// failure.
COLORREF SetTextColor(HDC hdc, COLORREF c) { return ExchangeAttr(hdc, &DcObj::textColor, c & 0xFFFFFF, CLR_INVALID); }
COLORREF GetTextColor(HDC hdc) { return ReadAttr(hdc, &DcObj::textColor, CLR_INVALID); }
COLORREF SetBkColor(HDC hdc, COLORREF c) { return ExchangeAttr(hdc, &DcObj::bkColor, c & 0xFFFFFF, CLR_INVALID); }
COLORREF GetBkColor(HDC hdc) { return ReadAttr(hdc, &DcObj::bkColor, CLR_INVALID); }

int SetBkMode(HDC hdc, int mode) {
  // Zero is the failure value and neither mode equals it, so a rejected mode and a stale handle
  // look the same to the caller.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return ExchangeAttr(hdc, &DcObj::bkMode, mode, 0);
}
int GetBkMode(HDC hdc) { return ReadAttr(hdc, &DcObj::bkMode, 0); }

UINT SetTextAlign(HDC hdc, UINT align) { return ExchangeAttr(hdc, &DcObj::textAlign, align, 0xFFFFFFFFu); }
UINT GetTextAlign(HDC hdc) { return ReadAttr(hdc, &DcObj::textAlign, 0xFFFFFFFFu); }

// Shared by the brush and viewport origins. With relative set, x and y are added to the current
// point: (10, 5) moved by (3, -2) becomes (13, 3).
static BOOL SetPoint(HDC hdc, POINT DcObj::*field, int x, int y, bool relative, LPPOINT old) {
  auto dc = FindDc(hdc);
  if (!dc) return FALSE;
  std::lock_guard<std::mutex> g(dc->lock);
  POINT& p = (*dc).*field;
  // The old point is handed out before it is overwritten; a null pointer means the caller does not
  // want it.
  if (old) *old = p;
  if (relative) {
    p.x += x;
    p.y += y;
  } else {
    p = {x, y};
  }
  return TRUE;
}

static BOOL GetPoint(HDC hdc, POINT DcObj::*field, LPPOINT out) {
  auto dc = FindDc(hdc);
  if (!dc || !out) return FALSE;
  std::lock_guard<std::mutex> g(dc->lock);
  *out = (*dc).*field;
  return TRUE;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) { return SetPoint(hdc, &DcObj::brushOrg, x, y, false, old); }
BOOL GetBrushOrgEx(HDC hdc, LPPOINT org) { return GetPoint(hdc, &DcObj::brushOrg, org); }
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) { return SetPoint(hdc, &DcObj::viewportOrg, x, y, false, old); }
BOOL GetViewportOrgEx(HDC hdc, LPPOINT org) { return GetPoint(hdc, &DcObj::viewportOrg, org); }
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) { return SetPoint(hdc, &DcObj::viewportOrg, dx, dy, true, old); }

BOOL GdiFlush() { return TRUE; }

// ---- Clipping (rectangles, device coordinates) ----
int SelectClipRgn(HDC hdc, HRGN rgn) {
  auto dc = FindDc(hdc);
  if (!dc) return ERROR;
  if (!rgn) {
    std::lock_guard<std::mutex> g(dc->lock);
    // A null region removes clipping altogether. An empty region is different: it leaves clipping
    // on with nothing drawable.
    dc->hasClip = false;
    return SIMPLEREGION;
  }
  auto r = Find<RegionObj>(rgn, K_REGION);
  if (!r) return ERROR;
  std::lock_guard<std::mutex> g(dc->lock);
  dc->hasClip = true;
  // The rectangle is copied, so changing or deleting the region afterwards does not affect this
  // DC. It is taken as device coordinates, without the viewport origin.
  dc->clip = r->rect;
  return IsRectEmpty(&dc->clip) ? NULLREGION : SIMPLEREGION;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = FindDc(hdc);
  if (!dc) return ERROR;
  std::lock_guard<std::mutex> g(dc->lock);
  // The arguments are logical, so the viewport origin turns them into the device coordinates the
  // clip is stored in. With a viewport x of 10, 0..50 becomes 10..60, and an existing clip of
  // 40..100 narrows it to 40..60.
  RECT r{left + dc->viewportOrg.x, top + dc->viewportOrg.y, right + dc->viewportOrg.x,
         bottom + dc->viewportOrg.y};
  if (dc->hasClip) {
    if (!ClipRect(r, dc->clip)) r = {0, 0, 0, 0};
  }
  // With no earlier clip, an inverted or empty rectangle arrives here unchecked; it is stored as
  // all zeros, which blocks drawing.
  if (r.left >= r.right || r.top >= r.bottom) r = {0, 0, 0, 0};
  dc->hasClip = true;
  dc->clip = r;
  return IsRectEmpty(&r) ? NULLREGION : SIMPLEREGION;
}

int GetClipBox(HDC hdc, LPRECT out) {
  auto dc = FindDc(hdc);
  if (!dc || !out) return ERROR;
  std::lock_guard<std::mutex> g(dc->lock);
  Target t;
  if (!ResolveTarget(*dc, t)) {
    SetRectEmpty(out);
    return NULLREGION;
  }
  RECT r = t.clip;
  // Turns the surface clip back into logical coordinates. With ox at 15, a clip of 10..110 is
  // reported as -5..95.
  OffsetRect(&r, -t.ox, -t.oy);
  *out = r;
  return IsRectEmpty(&r) ? NULLREGION : SIMPLEREGION;
}
