// Internal shapes of the software GDI: pixel surfaces, the object table, device contexts and
// the row kernels every drawing call is built from.
//
// Locking: a call resolves its handles through the object table (short lock), then takes the
// lock of each device context it uses (both at once, deadlock-free), then the lock of each
// surface it touches (likewise). Nothing else is taken while a surface is locked, so a drawing
// call is atomic on its surface and threads drawing on different surfaces never wait for each
// other.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "win32.h"

namespace kuv::gdi {

// ---- Pixel surfaces ----
// Pixels are handled as 0x00RRGGBB words (the byte order of a 32-bit DIB); monochrome surfaces
// read as 0x000000 / 0xFFFFFF and store bit = (value & 1).
struct Surface {
  std::mutex lock;
  int width = 0;
  int height = 0;
  int bpp = 32;             // 1, 24 or 32
  int stride = 0;           // bytes per row
  bool bottomUp = false;    // DIB order: the first row in memory is the bottom row
  uint8_t* bits = nullptr;  // the pixels (owned by storage)
  std::vector<uint8_t> storage;
  RECT dirty{0, 0, 0, 0};   // changed area since the backend last presented it
  bool presentable = false; // window surfaces track a dirty rectangle

  uint8_t* Row(int y) { return bits + (size_t)(bottomUp ? height - 1 - y : y) * stride; }
  void MarkDirty(const RECT& r);
};

std::shared_ptr<Surface> CreateSurface(int width, int height, int bpp, bool bottomUp, int stride = 0);
void LoadRow(Surface& s, int x, int y, int n, uint32_t* out);
void StoreRow(Surface& s, int x, int y, int n, const uint32_t* in);
uint32_t ColorToPixel(COLORREF c);
COLORREF PixelToColor(uint32_t p);

// ---- Objects ----
enum ObjKind { K_NONE = 0, K_PEN = OBJ_PEN, K_BRUSH = OBJ_BRUSH, K_DC = OBJ_DC, K_FONT = OBJ_FONT,
               K_BITMAP = OBJ_BITMAP, K_REGION = OBJ_REGION, K_CURSOR = 100 };

struct GdiObject {
  int kind = K_NONE;
  bool stock = false;  // never deleted
  virtual ~GdiObject() = default;
};

struct BitmapObj : GdiObject {
  std::shared_ptr<Surface> surface;
  bool dib = false;       // a DIB section: its bits are the caller's to touch
  std::atomic<uintptr_t> selectedIn{0};  // the memory DC it is selected into (0: none)
};

struct BrushObj : GdiObject {
  UINT style = BS_SOLID;
  COLORREF color = 0;
  std::shared_ptr<Surface> pattern;  // BS_PATTERN: a copy of the bitmap
};

struct PenObj : GdiObject {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct RegionObj : GdiObject {
  RECT rect{0, 0, 0, 0};
};

struct FontFace;
struct FontObj : GdiObject {
  LOGFONTA lf{};
  std::shared_ptr<FontFace> face;  // resolved on first use
};

enum DcKind { DCK_MEMORY, DCK_WINDOW, DCK_INFO };

// Supplies a window DC's surface on every call (a window's surface is replaced when it resizes).
struct DcSurfaceSource {
  virtual ~DcSurfaceSource() = default;
  // Surface, where device (0, 0) lies in it, and the device-space area the DC may touch.
  virtual std::shared_ptr<Surface> Resolve(POINT& origin, RECT& limit) = 0;
};

struct DcObj : GdiObject {
  std::mutex lock;
  int dcKind = DCK_MEMORY;
  std::shared_ptr<DcSurfaceSource> source;  // window DCs
  std::shared_ptr<BitmapObj> bitmap;  HGDIOBJ bitmapHandle = nullptr;
  std::shared_ptr<BrushObj> brush;    HGDIOBJ brushHandle = nullptr;
  std::shared_ptr<PenObj> pen;        HGDIOBJ penHandle = nullptr;
  std::shared_ptr<FontObj> font;      HGDIOBJ fontHandle = nullptr;
  bool hasClip = false;
  RECT clip{0, 0, 0, 0};      // device coordinates
  POINT viewportOrg{0, 0};
  POINT brushOrg{0, 0};
  POINT pos{0, 0};
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  UINT textAlign = TA_LEFT | TA_TOP;
  int rop2 = R2_COPYPEN;      // how pen lines combine with the pixels under them
};

HGDIOBJ AddObject(std::shared_ptr<GdiObject> obj);
std::shared_ptr<GdiObject> FindObject(HGDIOBJ h);
bool RemoveObject(HGDIOBJ h);  // false when the handle is stale

template <class T>
std::shared_ptr<T> Find(HGDIOBJ h, int kind) {
  auto o = FindObject(h);
  if (!o || o->kind != kind) return nullptr;
  return std::static_pointer_cast<T>(o);
}
inline std::shared_ptr<DcObj> FindDc(HDC h) { return Find<DcObj>(h, K_DC); }

// Stock objects and defaults.
HGDIOBJ StockBitmapHandle();
std::shared_ptr<BitmapObj> StockBitmap();
// A brush from a handle, accepting the system-colour values (COLOR_xxx + 1) FillRect takes.
std::shared_ptr<BrushObj> FindBrushOrSysColor(HBRUSH h);
void InitDcDefaults(DcObj& dc);

// ---- Drawing targets ----
// The surface of a DC and what a call may touch, in surface coordinates. The DC must be locked.
struct Target {
  std::shared_ptr<Surface> surface;
  int ox = 0, oy = 0;      // logical -> surface offset
  int devX = 0, devY = 0;  // device (0, 0) in surface coordinates
  RECT clip{0, 0, 0, 0};   // surface coordinates, empty when nothing may be drawn
};
bool ResolveTarget(DcObj& dc, Target& t);
bool ClipRect(RECT& r, const RECT& clip);  // intersects; false when empty

// Fills a rectangle (surface coordinates, clipped) with a brush through a raster operation.
// Surface locked by the caller.
void FillWithBrush(Surface& s, const RECT& r, const BrushObj& brush, const DcObj& dc,
                   const Target& t, DWORD rop);
void BlendSpan(Surface& s, int x, int y, int n, const uint8_t* coverage, uint32_t color);

// Screen facts used by GetDeviceCaps: the system metrics of the display in use.
void GetScreenSize(int& width, int& height);

// Cursors and icons (they share the object table so that stale handles fail the same way).
struct CursorObj : GdiObject {
  int stockId = 0;  // IDC_ / IDI_ value of a stock cursor
  bool icon = false;
  int hotX = 0, hotY = 0, width = 0, height = 0;
  std::vector<DWORD> pixels;  // 0xAARRGGBB, top row first
};

}  // namespace kuv::gdi
