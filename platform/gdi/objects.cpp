// The GDI object table, stock objects, brushes, pens, regions and system colours.
//
// Sections: object table · stock objects · DeleteObject / GetObject · brushes and pens ·
// system colours · regions
#include <algorithm>
#include <cstring>

#include "gdi/gdi_internal.h"

namespace kuv::gdi {

// ==== Object table ====
// A handle is (generation << 32 | slot index). A slot's generation changes when its object is
// deleted, so a stale handle never finds the object that reuses the slot. Handles are never
// small integers, so the system-colour values FillRect accepts cannot be mistaken for them.
namespace {
// A null obj marks a free slot. Generations start at 1, which keeps the upper half of every handle
// nonzero.
struct Slot {
  uint32_t generation = 1;
  std::shared_ptr<GdiObject> obj;
};
// Guards the slot vector and the free list together.
std::mutex gTableLock;
std::vector<Slot> gSlots(1);  // slot 0 unused
// The most recently freed slot is reused first; its new generation keeps old handles from
// matching.
std::vector<uint32_t> gFreeSlots;
}  // namespace

HGDIOBJ AddObject(std::shared_ptr<GdiObject> obj) {
  std::lock_guard<std::mutex> g(gTableLock);
  uint32_t index;
  if (!gFreeSlots.empty()) {
    index = gFreeSlots.back();
    gFreeSlots.pop_back();
  } else {
    // The index must fit in the lower 32 bits of the handle, so the table stops growing just short
    // of that.
    if (gSlots.size() >= 0xFFFFFFF0u) return nullptr;
    index = (uint32_t)gSlots.size();
    // Growing may move all slots, so a Slot pointer is good only while the table lock is held.
    gSlots.emplace_back();
  }
  gSlots[index].obj = std::move(obj);
  // Generation 1 in slot 5 gives 0x100000005.
  return (HGDIOBJ)(uintptr_t)(((uint64_t)gSlots[index].generation << 32) | index);
}

// The table lock must be held by the caller. Index 0 is refused, which also covers the null
// handle, and the generation test turns away handles to deleted objects.
static Slot* SlotOf(HGDIOBJ h) {
  uint64_t v = (uint64_t)(uintptr_t)h;
  uint32_t index = (uint32_t)v, gen = (uint32_t)(v >> 32);
  if (index == 0 || index >= gSlots.size()) return nullptr;
  Slot& s = gSlots[index];
  if (s.generation != gen || !s.obj) return nullptr;
  return &s;
}

// The returned reference keeps the object alive for the caller even if another thread deletes the
// handle meanwhile.
std::shared_ptr<GdiObject> FindObject(HGDIOBJ h) {
  std::lock_guard<std::mutex> g(gTableLock);
  Slot* s = SlotOf(h);
  return s ? s->obj : nullptr;
}

bool RemoveObject(HGDIOBJ h) {
  std::shared_ptr<GdiObject> dropped;  // released outside the table lock
  // Declared after dropped, so it is destroyed first: the table is unlocked before the object's
  // destructor runs, which for a font may take the font lock.
  std::lock_guard<std::mutex> g(gTableLock);
  Slot* s = SlotOf(h);
  if (!s) return false;
  dropped = std::move(s->obj);
  s->obj.reset();
  // Invalidates all copies of the handle: after 0x100000005 is deleted, the slot's next handle is
  // 0x200000005. Zero is skipped on wraparound, since it would make handles small integers.
  if (++s->generation == 0) s->generation = 1;
  gFreeSlots.push_back((uint32_t)((uint64_t)(uintptr_t)h & 0xFFFFFFFFu));
  return true;
}

// ==== Stock objects ====
namespace {
// Indexes that Stock() does not fill stay null, and GetStockObject returns them so. The bitmap is
// kept apart because it has no stock index.
struct StockSet {
  HGDIOBJ objects[20] = {};
  HGDIOBJ bitmap = nullptr;
  std::shared_ptr<BitmapObj> bitmapObj;
};

HGDIOBJ AddStock(std::shared_ptr<GdiObject> o) {
  // Marked before it enters the table, so no thread can find it by handle while it still looks
  // deletable.
  o->stock = true;
  return AddObject(std::move(o));
}

// Builds the brush without registering it; the caller chooses between AddStock and AddObject.
std::shared_ptr<BrushObj> MakeBrush(UINT style, COLORREF c) {
  auto b = std::make_shared<BrushObj>();
  b->kind = K_BRUSH;
  b->style = style;
  b->color = c;
  return b;
}

std::shared_ptr<PenObj> MakePen(int style, int width, COLORREF c) {
  auto p = std::make_shared<PenObj>();
  p->kind = K_PEN;
  p->style = style;
  p->width = width;
  p->color = c;
  return p;
}

std::shared_ptr<FontObj> MakeStockFont(LONG height, LONG weight, BYTE pitchFamily, const char* face) {
  auto f = std::make_shared<FontObj>();
  f->kind = K_FONT;
  f->lf.lfHeight = height;
  f->lf.lfWeight = weight;
  f->lf.lfPitchAndFamily = pitchFamily;
  // The record starts zeroed, so a name cut to this length still ends in a zero.
  strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
  return f;
}

StockSet& Stock() {
  // The language runs this initialiser once even if several threads arrive together. The set is
  // never freed, so its handles stay usable while the program shuts down.
  static StockSet* set = [] {
    auto* s = new StockSet;
    s->objects[WHITE_BRUSH] = AddStock(MakeBrush(BS_SOLID, RGB(255, 255, 255)));
    s->objects[LTGRAY_BRUSH] = AddStock(MakeBrush(BS_SOLID, RGB(192, 192, 192)));
    s->objects[GRAY_BRUSH] = AddStock(MakeBrush(BS_SOLID, RGB(128, 128, 128)));
    s->objects[DKGRAY_BRUSH] = AddStock(MakeBrush(BS_SOLID, RGB(64, 64, 64)));
    s->objects[BLACK_BRUSH] = AddStock(MakeBrush(BS_SOLID, RGB(0, 0, 0)));
    s->objects[NULL_BRUSH] = AddStock(MakeBrush(BS_NULL, 0));
    s->objects[WHITE_PEN] = AddStock(MakePen(PS_SOLID, 1, RGB(255, 255, 255)));
    s->objects[BLACK_PEN] = AddStock(MakePen(PS_SOLID, 1, RGB(0, 0, 0)));
    s->objects[NULL_PEN] = AddStock(MakePen(PS_NULL, 1, 0));
    s->objects[OEM_FIXED_FONT] = AddStock(MakeStockFont(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, "DejaVu Sans Mono"));
    s->objects[ANSI_FIXED_FONT] = AddStock(MakeStockFont(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, "DejaVu Sans Mono"));
    s->objects[ANSI_VAR_FONT] = AddStock(MakeStockFont(16, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "DejaVu Sans"));
    s->objects[SYSTEM_FONT] = AddStock(MakeStockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "DejaVu Sans"));
    s->objects[DEVICE_DEFAULT_FONT] = AddStock(MakeStockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "DejaVu Sans"));
    s->objects[SYSTEM_FIXED_FONT] = AddStock(MakeStockFont(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, "DejaVu Sans Mono"));
    // The negative height asks for 11-pixel characters, where the other stock fonts ask for a
    // 16-pixel cell.
    s->objects[DEFAULT_GUI_FONT] = AddStock(MakeStockFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "DejaVu Sans"));
    // The 1 x 1 monochrome bitmap every memory DC starts with; it may sit in many DCs at once.
    auto bm = std::make_shared<BitmapObj>();
    bm->kind = K_BITMAP;
    // One pixel at 1 bit, top-down, with 2 bytes per row to match the WORD alignment reported for
    // device-dependent bitmaps.
    bm->surface = CreateSurface(1, 1, 1, false, 2);
    bm->surface->bits[0] = 0x80;  // white
    s->bitmapObj = bm;
    s->bitmap = AddStock(bm);
    return s;
  }();
  return *set;
}
}  // namespace

HGDIOBJ StockBitmapHandle() { return Stock().bitmap; }
std::shared_ptr<BitmapObj> StockBitmap() { return Stock().bitmapObj; }

// Expects dcKind to be set and the DC not yet shared, as it takes no DC lock. Each handle is
// stored along with its object, the pairing SelectObject keeps up later.
void InitDcDefaults(DcObj& dc) {
  StockSet& s = Stock();
  dc.brushHandle = s.objects[WHITE_BRUSH];
  dc.brush = Find<BrushObj>(dc.brushHandle, K_BRUSH);
  dc.penHandle = s.objects[BLACK_PEN];
  dc.pen = Find<PenObj>(dc.penHandle, K_PEN);
  dc.fontHandle = s.objects[SYSTEM_FONT];
  dc.font = Find<FontObj>(dc.fontHandle, K_FONT);
  // Other kinds of DC own no bitmap and leave both fields null.
  if (dc.dcKind == DCK_MEMORY) {
    dc.bitmapHandle = s.bitmap;
    dc.bitmap = s.bitmapObj;
  }
}

}  // namespace kuv::gdi

using namespace kuv::gdi;

HGDIOBJ GetStockObject(int index) {
  // The range check guards the array and runs before the stock set is created.
  if (index < 0 || index >= 20) return nullptr;
  return Stock().objects[index];
}

// ==== DeleteObject / GetObject ====
BOOL DeleteObject(HGDIOBJ h) {
  auto o = FindObject(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->kind == K_DC) return FALSE;  // DCs go through DeleteDC
  // Deleting a stock object reports success but changes nothing, so the shared handle keeps
  // working for everyone else.
  if (o->stock) return TRUE;
  if (o->kind == K_BITMAP) {
    // A bitmap selected into a DC cannot be deleted.
    auto bm = std::static_pointer_cast<BitmapObj>(o);
    // The mark is cleared when another bitmap is selected into that DC or the DC is deleted; after
    // that the deletion goes through.
    if (bm->selectedIn.load() != 0) return FALSE;
  }
  // Pens, brushes and fonts still selected keep working in that DC until replaced.
  return RemoveObject(h) ? TRUE : FALSE;
}

DWORD GetObjectType(HGDIOBJ h) {
  auto o = FindObject(h);
  if (!o) return 0;
  // The table has one kind for all DCs, so memory DCs are told apart by dcKind. For pens, brushes,
  // fonts, bitmaps and regions the kind already is the OBJ_ value.
  if (o->kind == K_DC) return std::static_pointer_cast<DcObj>(o)->dcKind == DCK_MEMORY ? OBJ_MEMDC : OBJ_DC;
  return (DWORD)o->kind;
}

static void FillBitmapRecord(const BitmapObj& bm, BITMAP& out) {
  const Surface& s = *bm.surface;
  out.bmType = 0;
  out.bmWidth = s.width;
  out.bmHeight = s.height;
  // DIB rows are padded to 4 bytes; device-dependent bitmaps report WORD-aligned rows.
  out.bmWidthBytes = bm.dib ? s.stride : (LONG)(((int64_t)s.width * s.bpp + 15) / 16 * 2);
  out.bmPlanes = 1;
  out.bmBitsPixel = (WORD)s.bpp;
  // Only a DIB section exposes its pixels; for other bitmaps the caller gets null.
  out.bmBits = bm.dib ? s.bits : nullptr;
}

int GetObjectA(HGDIOBJ h, int size, LPVOID out) {
  auto o = FindObject(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->kind) {
    case K_BITMAP: {
      auto& bm = static_cast<BitmapObj&>(*o);
      // A null buffer asks for the size needed, here and for the other kinds below.
      if (!out) return bm.dib ? (int)sizeof(DIBSECTION) : (int)sizeof(BITMAP);
      // A DIB section fills the larger record if the buffer has room for it; a smaller buffer gets
      // the plain BITMAP below.
      if (bm.dib && size >= (int)sizeof(DIBSECTION)) {
        DIBSECTION ds{};
        FillBitmapRecord(bm, ds.dsBm);
        ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        ds.dsBmih.biWidth = bm.surface->width;
        // The sign carries the row order: positive for bottom-up, negative for top-down.
        ds.dsBmih.biHeight = bm.surface->bottomUp ? bm.surface->height : -bm.surface->height;
        ds.dsBmih.biPlanes = 1;
        ds.dsBmih.biBitCount = (WORD)bm.surface->bpp;
        ds.dsBmih.biCompression = BI_RGB;
        ds.dsBmih.biSizeImage = (DWORD)(bm.surface->stride * bm.surface->height);
        // Records are built locally and copied as bytes, so the caller's buffer needs no
        // particular alignment.
        memcpy(out, &ds, sizeof ds);
        return sizeof(DIBSECTION);
      }
      if (size < (int)sizeof(BITMAP)) return 0;
      BITMAP b{};
      FillBitmapRecord(bm, b);
      memcpy(out, &b, sizeof b);
      return sizeof(BITMAP);
    }
    case K_BRUSH: {
      auto& br = static_cast<BrushObj&>(*o);
      if (!out) return sizeof(LOGBRUSH);
      if (size < (int)sizeof(LOGBRUSH)) return 0;
      LOGBRUSH lb{br.style, br.color, 0};
      memcpy(out, &lb, sizeof lb);
      return sizeof(LOGBRUSH);
    }
    case K_PEN: {
      auto& pn = static_cast<PenObj&>(*o);
      if (!out) return sizeof(LOGPEN);
      if (size < (int)sizeof(LOGPEN)) return 0;
      // LOGPEN keeps the width in the x of a point; its y is unused and set to 0.
      LOGPEN lp{(UINT)pn.style, {pn.width, 0}, pn.color};
      memcpy(out, &lp, sizeof lp);
      return sizeof(LOGPEN);
    }
    case K_FONT: {
      auto& f = static_cast<FontObj&>(*o);
      if (!out) return sizeof(LOGFONTA);
      // Fonts differ from the other kinds: a short buffer receives the leading part of the record,
      // and the return value says how many bytes were copied.
      int n = std::min(size, (int)sizeof(LOGFONTA));
      if (n <= 0) return 0;
      memcpy(out, &f.lf, n);
      return n;
    }
    default:
      return 0;
  }
}

// ==== Brushes and pens ====
HBRUSH CreateSolidBrush(COLORREF color) {
  // The top byte of the colour is dropped, leaving plain RGB.
  return (HBRUSH)AddObject(MakeBrush(BS_SOLID, color & 0xFFFFFF));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto bm = Find<BitmapObj>(bitmap, K_BITMAP);
  if (!bm) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto b = MakeBrush(BS_PATTERN, 0);
  {
    // The brush keeps its own copy: the bitmap may be deleted afterwards.
    std::lock_guard<std::mutex> g(bm->surface->lock);
    const Surface& src = *bm->surface;
    // The copy has the same depth, row order and stride, so one memcpy moves all rows, padding
    // included.
    b->pattern = CreateSurface(src.width, src.height, src.bpp, src.bottomUp, src.stride);
    if (!b->pattern) return nullptr;
    memcpy(b->pattern->bits, src.bits, (size_t)src.stride * src.height);
  }
  return (HBRUSH)AddObject(b);
}

// Sends each style to the function that handles it. BS_NULL returns the shared stock brush rather
// than a new one, and styles without a case, such as hatches, fail.
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  if (lb->lbStyle == BS_SOLID) return CreateSolidBrush(lb->lbColor);
  if (lb->lbStyle == BS_NULL) return (HBRUSH)GetStockObject(NULL_BRUSH);
  // For this style lbHatch carries a bitmap handle, which CreatePatternBrush validates.
  if (lb->lbStyle == BS_PATTERN) return CreatePatternBrush((HBITMAP)lb->lbHatch);
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Zero and negative widths mean the thinnest pen, one pixel.
  if (width < 1) width = 1;
  // PS_DASH at width 3 becomes PS_SOLID at width 3, while at width 1 it stays dashed.
  if (width > 1 && style != PS_NULL && style != PS_INSIDEFRAME) style = PS_SOLID;  // wide pens are solid
  return (HPEN)AddObject(MakePen(style, width, color & 0xFFFFFF));
}

// ==== System colours ====
static const COLORREF kSysColors[31] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219),
    RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
    RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255), RGB(240, 240, 240),
    RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234),
    RGB(215, 228, 242), RGB(0, 120, 215),   RGB(240, 240, 240)};

DWORD GetSysColor(int index) {
  // Out of range gives 0, which is also the value of black, so a caller cannot tell the two apart.
  if (index < 0 || index >= 31) return 0;
  return kSysColors[index];
}

HBRUSH GetSysColorBrush(int index) {
  static HGDIOBJ brushes[31];
  static std::once_flag once;
  if (index < 0 || index >= 31) return nullptr;
  // All brushes are made on the first valid request, and once only even with several threads.
  // Being stock objects, they survive a DeleteObject call from a program that thinks it owns them.
  std::call_once(once, [] {
    for (int i = 0; i < 31; i++) brushes[i] = AddStock(MakeBrush(BS_SOLID, kSysColors[i]));
  });
  return (HBRUSH)brushes[index];
}

namespace kuv::gdi {
std::shared_ptr<BrushObj> FindBrushOrSysColor(HBRUSH h) {
  uintptr_t v = (uintptr_t)h;
  // The values 1..31 stand for colour index plus one, so 6 means index 5. Real handles start above
  // 32 bits and never fall in this range; 0 is left alone and finds nothing.
  if (v >= 1 && v <= 31) h = GetSysColorBrush((int)v - 1);
  return Find<BrushObj>(h, K_BRUSH);
}
}  // namespace kuv::gdi

// ==== Regions ====
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto r = std::make_shared<RegionObj>();
  r->kind = K_REGION;
  // Corners may come in any order: (50, 10, 20, 40) is stored as (20, 10, 50, 40). Equal edges
  // make an empty region, which is still a valid object.
  r->rect = {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  return (HRGN)AddObject(r);
}

HRGN CreateRectRgnIndirect(const RECT* rc) {
  if (!rc) return nullptr;
  return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
  auto r = Find<RegionObj>(rgn, K_REGION);
  if (!r) return FALSE;
  // Changes the region in place under the same handle, with the same ordering of corners. DCs that
  // selected it earlier keep the rectangle they copied.
  r->rect = {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  return TRUE;
}

int GetRgnBox(HRGN rgn, LPRECT out) {
  auto r = Find<RegionObj>(rgn, K_REGION);
  // A stale handle and a null output pointer both give ERROR, and the output is left untouched.
  if (!r || !out) return ERROR;
  *out = r->rect;
  return IsRectEmpty(out) ? NULLREGION : SIMPLEREGION;
}
