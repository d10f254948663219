// Window device contexts: each top-level window owns a pixel surface the size of its window
// rectangle; child windows draw into their top-level window's surface at their offset, clipped
// to themselves and their ancestors' client areas. GetDC / GetWindowDC / ReleaseDC, DCs kept
// per window (CS_OWNDC) and per class (CS_CLASSDC), the DCs of BeginPaint, and the layer's own
// window frames.
//
// Locks: a DC's lock is held while its source resolves the surface; resolving asks the window
// core (its own lock) and then this file's table lock, one after the other. The table lock is
// never held while a DC or the window core is waited for, except that a new surface is handed
// to the core's surface slot under it (the core never calls back here holding its lock).
#include <algorithm>
#include <cstring>
#include <map>

#include "core/display_backend.h"
#include "core/window_surface.h"
#include "gdi/gdi_internal.h"
#include "gdi/window_dc.h"

namespace kuv::gdi {

namespace {

struct WindowRec {
  std::shared_ptr<Surface> surface;  // top-level windows only
  HDC ownDc = nullptr;               // CS_OWNDC
};

std::mutex gWinLock;
std::map<uint32_t, WindowRec> gWindows;  // by window handle value
std::map<ATOM, HDC> gClassDcs;           // CS_CLASSDC, by class atom

uint32_t Id(HWND hwnd) { return (uint32_t)(uintptr_t)hwnd; }

RECT FromBackend(const core::BackendRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// The surface of a top-level window, (re)made at the given size; what the old one held stays in
// the overlapping corner. The whole new surface is marked for presenting.
std::shared_ptr<Surface> EnsureSurfaceLocked(uint32_t id, int width, int height) {
  WindowRec& rec = gWindows[id];
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (rec.surface && rec.surface->width == width && rec.surface->height == height) return rec.surface;
  auto s = CreateSurface(width, height, 32, false);
  if (!s) return rec.surface;
  s->presentable = true;
  if (auto old = rec.surface) {
    std::lock_guard<std::mutex> g(old->lock);
    int w = std::min(old->width, width), h = std::min(old->height, height);
    for (int y = 0; y < h; y++) std::memcpy(s->Row(y), old->Row(y), (size_t)w * 4);
  }
  s->dirty = RECT{0, 0, width, height};
  rec.surface = s;
  core::SetWindowSurface((HWND)(uintptr_t)id, s.get());
  return s;
}

}  // namespace

// Where a window's DC draws: its top-level window's surface, device (0, 0) at the window's client
// corner (or window corner for GetWindowDC), limited to the window and its ancestors' client
// areas, and to the paint rectangle between BeginPaint and EndPaint. Fields are guarded by the
// owning DC's lock.
struct WindowSource : DcSurfaceSource {
  uint32_t hwnd = 0;
  bool whole = false;     // GetWindowDC: the whole window rectangle
  bool painting = false;  // between BeginPaint and EndPaint
  RECT paint{0, 0, 0, 0}; // client coordinates

  std::shared_ptr<Surface> Resolve(POINT& origin, RECT& limit) override {
    RECT area, rootRect;
    uint32_t root;
    POINT corner;
    if (!WindowArea(hwnd, whole, area, corner, root, rootRect)) return nullptr;
    std::shared_ptr<Surface> s;
    {
      std::lock_guard<std::mutex> g(gWinLock);
      s = EnsureSurfaceLocked(root, rootRect.right - rootRect.left, rootRect.bottom - rootRect.top);
    }
    if (!s) return nullptr;
    origin = POINT{corner.x - rootRect.left, corner.y - rootRect.top};
    limit = RECT{area.left - corner.x, area.top - corner.y, area.right - corner.x, area.bottom - corner.y};
    if (painting) {
      POINT client{0, 0};
      if (whole) {
        core::BackendWindowInfo info;
        if (core::GetBackendWindowInfo(hwnd, &info)) client = {info.client.left - corner.x, info.client.top - corner.y};
      }
      RECT p = paint;
      OffsetRect(&p, client.x, client.y);
      if (!ClipRect(limit, p)) limit = RECT{0, 0, 0, 0};
    }
    return s;
  }
};

// The screen area a window's DC may draw in (its client or window rectangle within every
// ancestor's client area), its corner, and its top-level window. Hidden child windows have no
// area; a hidden top-level window still draws into its surface, ready for when it is shown.
bool WindowArea(uint32_t id, bool whole, RECT& area, POINT& corner, uint32_t& root, RECT& rootRect) {
  core::BackendWindowInfo info;
  if (!core::GetBackendWindowInfo(id, &info)) return false;
  RECT r = FromBackend(whole ? info.window : info.client);
  corner = POINT{r.left, r.top};
  bool hidden = false;
  root = id;
  rootRect = FromBackend(info.window);
  for (int depth = 0; info.parentId && depth < 64; depth++) {
    if (!(info.style & WS_VISIBLE)) hidden = true;
    root = info.parentId;
    if (!core::GetBackendWindowInfo(info.parentId, &info)) return false;
    RECT c = FromBackend(info.client);
    if (!ClipRect(r, c)) r = RECT{0, 0, 0, 0};
    rootRect = FromBackend(info.window);
  }
  if (info.parentId) return false;
  if (hidden || !ClipRect(r, rootRect)) r = RECT{0, 0, 0, 0};
  area = r;
  return true;
}

std::shared_ptr<Surface> TopLevelSurface(uint32_t id) {
  std::lock_guard<std::mutex> g(gWinLock);
  auto it = gWindows.find(id);
  return it == gWindows.end() ? nullptr : it->second.surface;
}

static std::shared_ptr<WindowSource> SourceOf(const DcObj& dc) {
  return dc.dcKind == DCK_WINDOW ? std::static_pointer_cast<WindowSource>(dc.source) : nullptr;
}

// A fresh window DC over a window (kept: CS_OWNDC / CS_CLASSDC DCs, which DeleteDC refuses).
static HDC NewWindowDc(HWND hwnd, bool whole, bool kept) {
  auto src = std::make_shared<WindowSource>();
  src->hwnd = Id(hwnd);
  src->whole = whole;
  auto dc = std::make_shared<DcObj>();
  dc->kind = K_DC;
  dc->dcKind = DCK_WINDOW;
  dc->source = src;
  dc->stock = kept;
  InitDcDefaults(*dc);
  return (HDC)AddObject(dc);
}

// The kept DC of a window whose class asks for one (null for common DCs); a class DC is pointed
// at the window asking for it.
static HDC KeptDc(HWND hwnd) {
  DWORD style = GetClassLong(hwnd, GCL_STYLE);
  if (style & CS_OWNDC) {
    std::lock_guard<std::mutex> g(gWinLock);
    WindowRec& rec = gWindows[Id(hwnd)];
    if (!rec.ownDc) rec.ownDc = NewWindowDc(hwnd, false, true);
    return rec.ownDc;
  }
  if (style & CS_CLASSDC) {
    ATOM atom = (ATOM)GetClassLong(hwnd, GCW_ATOM);
    HDC hdc;
    {
      std::lock_guard<std::mutex> g(gWinLock);
      HDC& slot = gClassDcs[atom];
      if (!slot) slot = NewWindowDc(hwnd, false, true);
      hdc = slot;
    }
    if (auto dc = FindDc(hdc)) {
      std::lock_guard<std::mutex> g(dc->lock);
      if (auto src = SourceOf(*dc)) src->hwnd = Id(hwnd);
    }
    return hdc;
  }
  return nullptr;
}

static bool IsKept(HDC hdc) {
  auto dc = FindDc(hdc);
  return dc && dc->dcKind == DCK_WINDOW && dc->stock;
}

// ---- The layer's window frames ----

static HFONT CaptionFont() {
  static HFONT font = CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
  return font;
}

static void Fill(HDC hdc, int l, int t, int r, int b, COLORREF c) {
  if (l >= r || t >= b) return;
  RECT rc{l, t, r, b};
  HBRUSH br = CreateSolidBrush(c);
  FillRect(hdc, &rc, br);
  DeleteObject(br);
}

// Draws the frame of a window (border, caption with its text and close box, menu-bar ground,
// client edge) into its window DC. Windows without a frame are left alone.
void PaintWindowFrame(HWND hwnd) {
  core::BackendWindowInfo info;
  RECT in;
  if (!core::GetBackendWindowInfo(Id(hwnd), &info) || !core::GetWindowFrameInsets(hwnd, &in)) return;
  if (in.left == 0 && in.top == 0 && in.right == 0 && in.bottom == 0) return;
  int w = info.window.right - info.window.left, h = info.window.bottom - info.window.top;
  HDC hdc = NewWindowDc(hwnd, true, false);
  if (!hdc) return;
  DWORD style = info.style, exStyle = info.exStyle;
  bool active = info.active;
  int edge = (exStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0;
  int side = in.left - edge;  // border or frame width
  RECT outer{0, 0, w, h};
  // Border and frame.
  if (side > 0) {
    COLORREF ground = GetSysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
    Fill(hdc, 0, 0, w, side, ground);
    Fill(hdc, 0, h - side, w, h, ground);
    Fill(hdc, 0, 0, side, h, ground);
    Fill(hdc, w - side, 0, w, h, ground);
    HBRUSH line = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(hdc, &outer, line);
    DeleteObject(line);
  }
  // Caption.
  int top = side;
  if ((style & WS_CAPTION) == WS_CAPTION) {
    int caption = GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    RECT cap{side, top, w - side, top + caption};
    Fill(hdc, cap.left, cap.top, cap.right, cap.bottom, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    int closeLeft = cap.right;
    if (style & WS_SYSMENU) {
      closeLeft = cap.right - caption;
      int m = caption / 4;
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      HGDIOBJ old = SelectObject(hdc, pen);
      for (int d = 0; d < 2; d++) {  // a cross two pixels wide
        MoveToEx(hdc, closeLeft + m + d, cap.top + m, nullptr);
        LineTo(hdc, cap.right - m + d, cap.bottom - m);
        MoveToEx(hdc, cap.right - m - 1 + d, cap.top + m, nullptr);
        LineTo(hdc, closeLeft + m - 1 + d, cap.bottom - m);
      }
      SelectObject(hdc, old);
      DeleteObject(pen);
    }
    char text[256];
    int n = GetWindowText(hwnd, text, sizeof text);
    if (n > 0) {
      HGDIOBJ oldFont = SelectObject(hdc, CaptionFont());
      SetBkMode(hdc, TRANSPARENT);
      SetTextColor(hdc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      RECT tr{cap.left + 5, cap.top, closeLeft - 2, cap.bottom};
      DrawText(hdc, text, n, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
      SelectObject(hdc, oldFont);
    }
    top += caption;
  }
  // Menu bar ground (the menus draw their items over it).
  if (!(style & WS_CHILD) && in.top - edge > top) {
    Fill(hdc, side, top, w - side, in.top - edge, GetSysColor(COLOR_MENU));
  }
  // Sunken client edge.
  if (edge > 0) {
    RECT e{in.left - edge, in.top - edge, w - in.right + edge, h - in.bottom + edge};
    Fill(hdc, e.left, e.top, e.right, e.top + edge, GetSysColor(COLOR_BTNSHADOW));
    Fill(hdc, e.left, e.top, e.left + edge, e.bottom, GetSysColor(COLOR_BTNSHADOW));
    Fill(hdc, e.left, e.bottom - edge, e.right, e.bottom, GetSysColor(COLOR_BTNHIGHLIGHT));
    Fill(hdc, e.right - edge, e.top, e.right, e.bottom, GetSysColor(COLOR_BTNHIGHLIGHT));
  }
  DeleteDC(hdc);
}

// ---- Hooks of the window core ----

static void HookWindowSized(HWND hwnd, int width, int height) {
  core::BackendWindowInfo info;
  if (!core::GetBackendWindowInfo(Id(hwnd), &info) || info.parentId) return;
  std::lock_guard<std::mutex> g(gWinLock);
  EnsureSurfaceLocked(Id(hwnd), width, height);
}

static void HookWindowDestroyed(HWND hwnd) {
  HDC own = nullptr;
  {
    std::lock_guard<std::mutex> g(gWinLock);
    auto it = gWindows.find(Id(hwnd));
    if (it == gWindows.end()) return;
    own = it->second.ownDc;
    gWindows.erase(it);
  }
  if (own) RemoveObject(own);
}

static HDC HookGetPaintDC(HWND hwnd, const RECT* paintRect) {
  {
    core::BackendWindowInfo info;
    // A child's frame lies in its parent's area, which the parent may have painted over.
    RECT in;
    if (core::GetBackendWindowInfo(Id(hwnd), &info) && info.parentId && core::GetWindowFrameInsets(hwnd, &in) &&
        (in.left | in.top | in.right | in.bottom)) {
      SendMessage(hwnd, WM_NCPAINT, 1, 0);
    }
  }
  HDC hdc = KeptDc(hwnd);
  if (!hdc) hdc = NewWindowDc(hwnd, false, false);
  auto dc = FindDc(hdc);
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> g(dc->lock);
  if (auto src = SourceOf(*dc)) {
    src->painting = true;
    src->paint = paintRect ? *paintRect : RECT{0, 0, 0, 0};
  }
  return hdc;
}

static void HookReleasePaintDC(HWND, HDC hdc) {
  auto dc = FindDc(hdc);
  if (!dc) return;
  if (dc->stock) {
    std::lock_guard<std::mutex> g(dc->lock);
    if (auto src = SourceOf(*dc)) src->painting = false;
    return;
  }
  DeleteDC(hdc);
}

static void HookFillRect(HDC hdc, const RECT* rect, HBRUSH brush) { FillRect(hdc, rect, brush); }

static void HookFrameChanged(HWND hwnd) { PaintWindowFrame(hwnd); }

static const core::WindowSurfaceHooks kHooks = {
    HookWindowSized, HookWindowDestroyed, HookGetPaintDC, HookReleasePaintDC, HookFillRect, HookFrameChanged,
};

// Installed when the library loads, before any window can exist.
static const bool gInstalled = [] {
  core::SetWindowSurfaceHooks(&kHooks);
  return true;
}();

}  // namespace kuv::gdi

using namespace kuv::gdi;

HDC GetDC(HWND hwnd) {
  if (!hwnd) {  // the screen: device facts only, no pixels
    auto dc = std::make_shared<DcObj>();
    dc->kind = K_DC;
    dc->dcKind = DCK_INFO;
    InitDcDefaults(*dc);
    return (HDC)AddObject(dc);
  }
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (HDC kept = KeptDc(hwnd)) return kept;
  return NewWindowDc(hwnd, false, false);
}

HDC GetWindowDC(HWND hwnd) {
  if (!hwnd) return GetDC(nullptr);
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return NewWindowDc(hwnd, true, false);
}

int ReleaseDC(HWND, HDC hdc) {
  auto dc = FindDc(hdc);
  if (!dc || dc->dcKind == DCK_MEMORY) return 0;
  if (IsKept(hdc)) return 1;  // kept DCs stay with their window or class
  return DeleteDC(hdc) ? 1 : 0;
}

HWND WindowFromDC(HDC hdc) {
  auto dc = FindDc(hdc);
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> g(dc->lock);
  auto src = SourceOf(*dc);
  return src ? (HWND)(uintptr_t)src->hwnd : nullptr;
}
