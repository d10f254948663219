// The X11 backend's side door into the layer: input injection, window state, surface pixels and
// the cursor, answered with plain types (see x11_bridge.h).
#include "x11/x11_bridge.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "gdi/gdi_internal.h"
#include "gdi/window_dc.h"
#include "win32_testing.h"

namespace kuv::x11 {

// Translates between the plain types of the X11 backend and the layer's own calls. Window handles
// travel as 32-bit ids, input goes to the Kuv injection functions, and changed pixels are copied
// out under the surface's lock. Activation changes alone pass through a queue to a worker thread;
// the other functions do their calls on the caller's thread.
bool InjectMouse(MouseKind kind, int x, int y, int wheel) {
  // Indexed by MouseKind, so the order must match the enum: PTR_WHEEL is 7 and picks
  // WM_MOUSEWHEEL.
  static const UINT kMessages[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
                                   WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MOUSEWHEEL};
  if (kind < PTR_MOVE || kind > PTR_WHEEL) return false;
  return KuvInjectMouse(kMessages[kind], x, y, wheel, 0) != FALSE;
}

bool InjectTouch(TouchKind kind, uint32_t id, double x, double y) {
  // Follows the order of TouchKind in the same way.
  static const UINT kKinds[] = {KUV_TOUCH_DOWN, KUV_TOUCH_MOVE, KUV_TOUCH_UP};
  if (kind < TOUCH_BEGIN || kind > TOUCH_END) return false;
  return KuvInjectTouch(kKinds[kind], id, x, y) != FALSE;
}

bool InjectKey(unsigned vk, bool down) { return KuvInjectKey(vk, down ? TRUE : FALSE) != FALSE; }

// Activation changes run one after the other on a worker, oldest wish first. Its state is
// never freed: the worker may still wait on it while the process exits.
void SetAppActive(bool active) {
  struct Worker {
    std::mutex lock;
    std::condition_variable wake;
    std::vector<bool> wishes;
  };
  // The first call starts the worker; later calls only add to its queue.
  static Worker* w = [] {
    auto* worker = new Worker;
    std::thread([worker] {
      for (;;) {
        bool wish;
        {
          std::unique_lock<std::mutex> lk(worker->lock);
          // The condition is tested before sleeping, so a wish queued before the worker waits is
          // not missed.
          worker->wake.wait(lk, [worker] { return !worker->wishes.empty(); });
          wish = worker->wishes.front();
          worker->wishes.erase(worker->wishes.begin());
        }
        // Runs with the lock released, so callers can queue further wishes while this one is still
        // waiting on windows.
        KuvSetAppActive(wish ? TRUE : FALSE);
      }
    }).detach();
    return worker;
  }();
  {
    std::lock_guard<std::mutex> g(w->lock);
    w->wishes.push_back(active);
  }
  w->wake.notify_one();
}

std::vector<uint32_t> TopLevelOrder() {
  std::vector<uint32_t> out;
  // The ids keep only the low 32 bits of a handle, so the conversions back rely on handles fitting
  // in them.
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) out.push_back((uint32_t)(uintptr_t)h);
  return out;
}

uint32_t CaptureTopLevel() {
  HWND c = GetCapture();
  return c ? (uint32_t)(uintptr_t)GetAncestor(c, GA_ROOT) : 0;
}

std::string WindowTextOf(uint32_t id) {
  // Starts empty, which is the result when the call writes nothing; longer texts are cut to 511
  // characters.
  char text[512] = "";
  GetWindowText((HWND)(uintptr_t)id, text, sizeof text);
  return text;
}

// Posted rather than sent, so the X thread does not wait for the window to handle it.
void RequestClose(uint32_t id) { PostMessage((HWND)(uintptr_t)id, WM_CLOSE, 0, 0); }

uint32_t ActiveWindow() { return (uint32_t)(uintptr_t)GetActiveWindow(); }

bool CursorClip(core::BackendRect* clip) {
  RECT r, screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (!GetClipCursor(&r)) return false;
  // A clip that covers the whole screen restricts nothing and counts as a free cursor.
  if (r.left <= screen.left && r.top <= screen.top && r.right >= screen.right && r.bottom >= screen.bottom) return false;
  *clip = core::BackendRect{r.left, r.top, r.right, r.bottom};
  return true;
}

bool TakeDirtyPixels(uint32_t id, const core::BackendRect* extra, std::vector<uint32_t>& pixels,
                     core::BackendRect* rect) {
  auto s = gdi::TopLevelSurface(id);
  if (!s) return false;
  // Reading the dirty area, clearing it and copying its pixels happen under one lock, so a change
  // made under that lock lands in this copy or stays marked for the next.
  std::lock_guard<std::mutex> g(s->lock);
  RECT r = s->dirty;
  if (extra && extra->left < extra->right && extra->top < extra->bottom) {
    RECT e{extra->left, extra->top, extra->right, extra->bottom};
    if (IsRectEmpty(&r)) r = e;
    else UnionRect(&r, &r, &e);
  }
  // Cleared before clipping, so an area wholly outside the surface is dropped and not offered
  // again.
  s->dirty = RECT{0, 0, 0, 0};
  if (!gdi::ClipRect(r, RECT{0, 0, s->width, s->height})) return false;
  int w = r.right - r.left, h = r.bottom - r.top;
  pixels.resize((size_t)w * h);
  // Rows are packed without padding: row y starts at y * w, and element 0 is the pixel at r.left,
  // r.top.
  for (int y = 0; y < h; y++) gdi::LoadRow(*s, r.left, r.top + y, w, &pixels[(size_t)y * w]);
  *rect = core::BackendRect{r.left, r.top, r.right, r.bottom};
  return true;
}

bool CurrentCursor(PointerImage* shape) {
  HCURSOR h = GetCursor();
  auto c = gdi::Find<gdi::CursorObj>(h, gdi::K_CURSOR);
  if (!c) return false;
  shape->handle = (uintptr_t)h;
  shape->stockId = c->stockId;
  shape->hotX = c->hotX;
  shape->hotY = c->hotY;
  shape->width = c->width;
  shape->height = c->height;
  // The caller gets its own copy of the image, independent of the cursor object.
  shape->pixels.assign(c->pixels.begin(), c->pixels.end());
  return true;
}

}  // namespace kuv::x11
