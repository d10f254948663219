// Screen facts, monitors and system metrics, and the frame sizes of window styles (kept here
// alone so that whoever draws frames uses the same numbers).
#include <algorithm>
#include <cstring>

#include "core/display_backend.h"
#include "core/window_internal.h"

namespace kuv::core {

// Frame and caption sizes of the layer's own window frames.
static constexpr int kCaption = 23;
// Replaces the normal caption height for windows with WS_EX_TOOLWINDOW.
static constexpr int kSmallCaption = 17;
static constexpr int kMenuBar = 20;
static constexpr int kBorder = 1;
static constexpr int kDialogFrame = 3;
static constexpr int kSizingFrame = 4;
// Added on top of the border chosen by style, on all four sides, for WS_EX_CLIENTEDGE.
static constexpr int kEdge = 2;

// Computes how far the frame extends beyond the client area on each side. The border styles are
// not summed: sizing frame beats dialog frame, which beats thin border. A sizing frame with
// caption and menu gives 4 on three sides and 4 + 23 + 20 = 47 at the top.
void FrameInsets(DWORD style, DWORD exStyle, bool menu, RECT* in) {
  int side = 0;
  if (style & WS_THICKFRAME) {
    side = kSizingFrame;
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    side = kDialogFrame;
  } else if (style & WS_BORDER) {
    side = kBorder;
  }
  if (exStyle & WS_EX_CLIENTEDGE) side += kEdge;
  *in = RECT{side, side, side, side};
  // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain
  // non-zero test would give every bordered window a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) in->top += (exStyle & WS_EX_TOOLWINDOW) ? kSmallCaption : kCaption;
  // Child windows get no menu bar height even when menu is true.
  if (menu && !(style & WS_CHILD)) in->top += kMenuBar;
}

// Returns the work area or the full area of a monitor; an index the display rejects falls back to
// monitor 0.
static BackendRect MonitorArea(int index, bool work) {
  BackendRect m = {0, 0, 0, 0}, wa = {0, 0, 0, 0};
  if (!Display().monitorRect(index, &m, &wa)) Display().monitorRect(0, &m, &wa);
  return work ? wa : m;
}

// The bounding box of all monitors. Its origin may be negative: {0,0,1920,1080} with
// {-1280,0,0,1024} to its left gives {-1280,0,1920,1080}.
static BackendRect VirtualScreen() {
  BackendRect v = MonitorArea(0, false);
  for (int i = 1; i < Display().monitorCount(); i++) {
    BackendRect m = MonitorArea(i, false);
    v = BackendRect{std::min(v.left, m.left), std::min(v.top, m.top), std::max(v.right, m.right),
                    std::max(v.bottom, m.bottom)};
  }
  return v;
}

static RECT ToRect(const BackendRect& b) { return RECT{b.left, b.top, b.right, b.bottom}; }

// The offset of one keeps the first monitor's handle from being null; GetMonitorInfo subtracts it
// again.
static HMONITOR MonitorHandle(int index) { return (HMONITOR)(uintptr_t)(index + 1); }

// The monitor nearest to a rectangle (largest overlap, else nearest centre); -1 with
// MONITOR_DEFAULTTONULL when it touches none.
static int MonitorFor(const RECT& r, DWORD flags) {
  int best = -1;
  long bestArea = 0;
  for (int i = 0; i < Display().monitorCount(); i++) {
    BackendRect m = MonitorArea(i, false);
    long w = std::min<long>(r.right, m.right) - std::max<long>(r.left, m.left);
    long h = std::min<long>(r.bottom, m.bottom) - std::max<long>(r.top, m.top);
    // Both extents must be positive: for a monitor missed in both directions, two negatives would
    // multiply into a positive area.
    long area = w > 0 && h > 0 ? w * h : 0;
    // On equal overlap the earlier monitor stays. A rectangle of zero width has no area, so it
    // matches by its top-left corner and counts as area 1. Right and bottom edges are exclusive: x
    // = 1920 is outside a monitor spanning 0 to 1920.
    if (area > bestArea || (area == 0 && r.left == r.right && r.left >= m.left && r.left < m.right &&
                            r.top >= m.top && r.top < m.bottom)) {
      best = i;
      bestArea = area > 0 ? area : 1;
    }
  }
  if (best >= 0) return best;
  if (flags == MONITOR_DEFAULTTONULL) return -1;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return 0;
  long bestDist = -1;
  // With no overlap, the distance runs from the rectangle's centre to the closest point of each
  // monitor, not to the monitor's centre.
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  for (int i = 0; i < Display().monitorCount(); i++) {
    BackendRect m = MonitorArea(i, false);
    // The last column is right - 1, hence the + 1: cx 2000 against a right edge of 1920 is 81
    // away. A centre within the monitor's horizontal span gives 0.
    long dx = cx < m.left ? m.left - cx : cx >= m.right ? cx - m.right + 1 : 0;
    long dy = cy < m.top ? m.top - cy : cy >= m.bottom ? cy - m.bottom + 1 : 0;
    // Squared distances order the same way as real ones, so no root is needed.
    if (bestDist < 0 || dx * dx + dy * dy < bestDist) {
      bestDist = dx * dx + dy * dy;
      best = i;
    }
  }
  return best < 0 ? 0 : best;
}

}  // namespace kuv::core

using namespace kuv::core;

// Screen and work area sizes come from monitor 0, which is treated as the primary one throughout.
int GetSystemMetrics(int index) {
  BackendRect screen = MonitorArea(0, false);
  BackendRect work = MonitorArea(0, true);
  int cx = screen.right - screen.left, cy = screen.bottom - screen.top;
  switch (index) {
    case SM_CXSCREEN: return cx;
    case SM_CYSCREEN: return cy;
    case SM_CXFULLSCREEN: return work.right - work.left;
    // The client height left under a caption: a work area 1040 high gives 1017.
    case SM_CYFULLSCREEN: return work.bottom - work.top - kCaption;
    // A maximized window's sizing frame hangs over on both sides, so a work area 1920 wide gives
    // 1928.
    case SM_CXMAXIMIZED: return work.right - work.left + 2 * kSizingFrame;
    case SM_CYMAXIMIZED: return work.bottom - work.top + 2 * kSizingFrame;
    case SM_CXMAXTRACK: return VirtualScreen().right - VirtualScreen().left + 2 * kSizingFrame;
    case SM_CYMAXTRACK: return VirtualScreen().bottom - VirtualScreen().top + 2 * kSizingFrame;
    // May be negative when a monitor lies left of the primary one.
    case SM_XVIRTUALSCREEN: return VirtualScreen().left;
    case SM_YVIRTUALSCREEN: return VirtualScreen().top;
    case SM_CXVIRTUALSCREEN: return VirtualScreen().right - VirtualScreen().left;
    case SM_CYVIRTUALSCREEN: return VirtualScreen().bottom - VirtualScreen().top;
    case SM_CMONITORS: return Display().monitorCount();
    case SM_SAMEDISPLAYFORMAT: return 1;
    case SM_CYCAPTION: return kCaption;
    case SM_CYSMCAPTION: return kSmallCaption;
    case SM_CYMENU: return kMenuBar;
    case SM_CXBORDER: case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return kDialogFrame;
    case SM_CXFRAME: case SM_CYFRAME: return kSizingFrame;
    case SM_CXEDGE: case SM_CYEDGE: return kEdge;
    case SM_CXPADDEDBORDER: return 0;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 17;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 17;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CXSIZE: case SM_CYSIZE: return kCaption - 2;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return kCaption + 2 * kSizingFrame;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_MOUSEPRESENT: case SM_MOUSEWHEELPRESENT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_SWAPBUTTON: return 0;
  }
  // An index not handled above yields 0 without setting an error; some known metrics are
  // legitimately 0 too.
  return 0;
}

// Answers just the two queries below; other actions fail with ERROR_INVALID_PARAMETER. A null
// pvParam fails without setting an error code.
BOOL SystemParametersInfo(UINT action, UINT, LPVOID pvParam, UINT) {
  switch (action) {
    case SPI_GETWORKAREA:
      if (!pvParam) return FALSE;
      *(RECT*)pvParam = ToRect(MonitorArea(0, true));
      return TRUE;
    case SPI_GETWHEELSCROLLLINES:
      if (!pvParam) return FALSE;
      *(UINT*)pvParam = 3;
      return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Turns a wanted client rectangle into the window rectangle around it, in place. With WS_CAPTION
// alone, {0,0,200,100} becomes {-3,-26,203,103}.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  RECT in;
  FrameInsets(style, exStyle, menu, &in);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags) {
  if (!rect) return nullptr;
  int i = MonitorFor(*rect, flags);
  return i < 0 ? nullptr : MonitorHandle(i);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
  // An empty rectangle at the point, which MonitorFor handles through its zero-width case.
  RECT r = {point.x, point.y, point.x, point.y};
  return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r;
  // An unusable window handle gives the primary monitor unless the caller asked for null.
  if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorHandle(0);
  // A window without width or height is widened by one pixel so that it can overlap a monitor.
  if (r.right == r.left) r.right++;
  if (r.bottom == r.top) r.bottom++;
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfo(HMONITOR monitor, LPMONITORINFO info) {
  // A null handle becomes index -1 and is rejected below.
  int index = (int)(uintptr_t)monitor - 1;
  // The caller must set cbSize beforehand; it decides whether the larger structure with the device
  // name is filled in.
  if (!info || index < 0 || index >= Display().monitorCount() ||
      (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXA))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->rcMonitor = ToRect(MonitorArea(index, false));
  info->rcWork = ToRect(MonitorArea(index, true));
  info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
  if (info->cbSize == sizeof(MONITORINFOEXA)) {
    auto* ex = reinterpret_cast<MONITORINFOEXA*>(info);
    // Names count from one: monitor 0 becomes \\.\DISPLAY1.
    std::snprintf(ex->szDevice, sizeof ex->szDevice, "\\\\.\\DISPLAY%d", index + 1);
  }
  return TRUE;
}

// Calls proc for each monitor, passing the part inside clip if one is given and skipping monitors
// outside it. The callback receives no DC, and its returning FALSE ends the enumeration and makes
// this function return FALSE.
BOOL EnumDisplayMonitors(HDC, LPCRECT clip, MONITORENUMPROC proc, LPARAM data) {
  if (!proc) return FALSE;
  for (int i = 0; i < Display().monitorCount(); i++) {
    RECT r = ToRect(MonitorArea(i, false));
    if (clip) {
      RECT x = {std::max(r.left, clip->left), std::max(r.top, clip->top), std::min(r.right, clip->right),
                std::min(r.bottom, clip->bottom)};
      if (RectEmpty(x)) continue;
      r = x;
    }
    if (!proc(MonitorHandle(i), nullptr, &r, data)) return FALSE;
  }
  return TRUE;
}
