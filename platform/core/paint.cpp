// Painting: each window keeps the bounding box of its invalid area; WM_PAINT is synthesized for
// it while the box is not empty and nothing else waits in the thread's queue.
#include <algorithm>

#include "core/display_backend.h"
#include "core/window_internal.h"
#include "core/window_surface.h"

namespace kuv::core {

// Keeps one bounding rectangle per window, in that window's client coordinates, together with the
// flags hasUpdate and erase. InvalidateLocked grows the rectangle and wakes the owning thread's
// queue, FindPaintWindowLocked picks a window that still has one, and BeginPaint takes it over and
// clears it. This window state is read and changed under W().lock. Messages, the DC hooks and the
// invalidation notices run after that lock has been released.
static const WindowSurfaceHooks kNoHooks = {};
// Never null: it starts at the empty table and the setter maps null back to it, so callers test
// only the individual hooks.
static const WindowSurfaceHooks* gSurfaceHooks = &kNoHooks;

void SetWindowSurfaceHooks(const WindowSurfaceHooks* hooks) { gSurfaceHooks = hooks ? hooks : &kNoHooks; }

const WindowSurfaceHooks& SurfaceHooks() { return *gSurfaceHooks; }

static RECT ClientBox(const Window* w) {
  return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

static RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The caller holds W().lock. children is 0 for this window alone, 1 to include children unless the
// parent has WS_CLIPCHILDREN, and 2 to include them regardless. Returns false, changing nothing,
// if the window is not visible or the rectangle misses its client area.
bool InvalidateLocked(Window* w, const RECT* clientRect, bool erase, int children) {
  if (!IsVisibleLocked(w->hwnd)) return false;
  RECT r = clientRect ? Intersect(*clientRect, ClientBox(w)) : ClientBox(w);
  if (RectEmpty(r)) return false;
  if (w->hasUpdate) {
    // The union also covers the gap between areas: {0,0,10,10} plus {50,50,60,60} becomes
    // {0,0,60,60}.
    w->update = RECT{std::min(w->update.left, r.left), std::min(w->update.top, r.top),
                     std::max(w->update.right, r.right), std::max(w->update.bottom, r.bottom)};
  } else {
    w->update = r;
    w->hasUpdate = true;
  }
  // Once requested, erasing stays pending; a later call with erase false does not cancel it.
  w->erase = w->erase || erase;
  if (auto q = QueueOf(w->threadId)) WakeQueue(*q);
  if (children == 2 || (children == 1 && !(w->style & WS_CLIPCHILDREN))) {
    for (HWND c : w->children) {
      Window* cw = FindWin(c);
      if (!cw) continue;
      // Shifts the area into the child's coordinates: with the child's client origin at (30,20),
      // {40,30,100,80} becomes {10,10,70,60}. The recursive call clips it to the child and stops
      // there if nothing is left.
      RECT cr = {r.left - cw->client.left, r.top - cw->client.top, r.right - cw->client.left, r.bottom - cw->client.top};
      InvalidateLocked(cw, &cr, erase, children);
    }
  }
  return true;
}

// Searches parent before children. A hidden or minimized window rules out its whole subtree,
// whereas one that merely has no update, another thread or a filter mismatch is passed over and
// its children are still searched.
static HWND FindPaintIn(HWND hwnd, DWORD threadId, HWND filter) {
  Window* w = FindWin(hwnd);
  if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) return nullptr;
  if (w->hasUpdate && w->threadId == threadId && FilterMatches(filter, 0, 0, hwnd, WM_PAINT)) return hwnd;
  for (HWND c : w->children) {
    if (HWND found = FindPaintIn(c, threadId, filter)) return found;
  }
  return nullptr;
}

// Clears nothing, so the same window is found again until its box is removed, for instance by
// BeginPaint or ValidateRect.
HWND FindPaintWindowLocked(DWORD threadId, HWND filter) {
  for (HWND t : W().topLevels) {
    if (HWND found = FindPaintIn(t, threadId, filter)) return found;
  }
  return nullptr;
}

// Sends WM_ERASEBKGND with a paint DC when the window's background is marked for erasing;
// returns the window's answer (non-zero: erased).
static LRESULT EraseNow(HWND hwnd, HDC hdc) { return SendMessage(hwnd, WM_ERASEBKGND, (WPARAM)hdc, 0); }

}  // namespace kuv::core

using namespace kuv::core;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  // Filled under the lock and delivered after it. Each entry carries the window's whole
  // accumulated box, not just the newly added part.
  std::vector<std::pair<HWND, RECT>> notify;
  {
    std::lock_guard lk(W().lock);
    // A null or desktop handle invalidates the top-level windows in full; rect is ignored.
    if (!hwnd || hwnd == W().desktop) {
      for (HWND t : W().topLevels) {
        if (Window* w = FindWin(t); w && InvalidateLocked(w, nullptr, erase, 1)) notify.push_back({t, w->update});
      }
    } else {
      Window* w = FindWin(hwnd);
      if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
      }
      if (InvalidateLocked(w, rect, erase, 1)) notify.push_back({hwnd, w->update});
    }
  }
  for (auto& [h, r] : notify) NotifyInvalidated(h, r);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  std::lock_guard lk(W().lock);
  Window* w = FindWin(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!w->hasUpdate) return TRUE;
  RECT u = w->update;
  if (!rect || (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right && rect->bottom >= u.bottom)) {
    w->hasUpdate = false;
    w->erase = false;
    w->update = RECT{0, 0, 0, 0};
    return TRUE;
  }
  // The box stays a box: only a band across its whole width or height can be taken off.
  const RECT& v = *rect;
  if (v.left <= u.left && v.right >= u.right) {
    // The second test keeps a band lying outside from enlarging the box: with u.top 50, a band
    // ending at 30 must not move the top up to 30. A band from 0 to 70 moves it to 70, and one
    // strictly inside changes nothing.
    if (v.top <= u.top && v.bottom > u.top) u.top = v.bottom;
    else if (v.bottom >= u.bottom && v.top < u.bottom) u.bottom = v.top;
  } else if (v.top <= u.top && v.bottom >= u.bottom) {
    if (v.left <= u.left && v.right > u.left) u.left = v.right;
    else if (v.right >= u.right && v.left < u.right) u.right = v.left;
  }
  w->update = u;
  if (RectEmpty(u)) {
    w->hasUpdate = false;
    w->erase = false;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  bool has, mustErase;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    has = w->hasUpdate;
    if (rect) *rect = has ? w->update : RECT{0, 0, 0, 0};
    mustErase = erase && has && w->erase;
    // Cleared before the message goes out, so one request is not erased twice. The update box
    // itself stays, and painting is still due.
    if (mustErase) w->erase = false;
  }
  if (mustErase) {
    const WindowSurfaceHooks& h = SurfaceHooks();
    RECT r = rect ? *rect : RECT{0, 0, 0, 0};
    HDC hdc = h.getPaintDC ? h.getPaintDC(hwnd, &r) : nullptr;
    EraseNow(hwnd, hdc);
    if (hdc && h.releasePaintDC) h.releasePaintDC(hwnd, hdc);
  }
  return has;
}

BOOL UpdateWindow(HWND hwnd) {
  std::vector<HWND> order;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // The window first, then its children, depth first.
    std::vector<HWND> stack = {hwnd};
    while (!stack.empty()) {
      HWND h = stack.back();
      stack.pop_back();
      order.push_back(h);
      // Children are pushed in reverse so that the first is popped first: for A and B, A and its
      // descendants precede B.
      if (Window* cw = FindWin(h)) stack.insert(stack.end(), cw->children.rbegin(), cw->children.rend());
    }
  }
  for (HWND h : order) {
    bool needs;
    {
      std::lock_guard lk(W().lock);
      Window* w = FindWin(h);
      // Checked again for each window, because an earlier WM_PAINT handler may have destroyed,
      // hidden or validated this one.
      needs = w && w->hasUpdate && IsVisibleLocked(h) && !(w->style & WS_MINIMIZE);
    }
    if (needs) SendMessage(h, WM_PAINT, 0, 0);
  }
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
  if (!hwnd) hwnd = GetDesktopWindow();
  std::vector<HWND> targets;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (hwnd == W().desktop) {
      targets = W().topLevels;
    } else {
      targets.push_back(hwnd);
    }
    for (HWND t : targets) {
      Window* tw = FindWin(t);
      if (!tw) continue;
      // RDW_ALLCHILDREN wins when both child flags are given.
      int children = (flags & RDW_ALLCHILDREN) ? 2 : (flags & RDW_NOCHILDREN) ? 0 : 1;
      if (flags & RDW_INVALIDATE) InvalidateLocked(tw, hwnd == W().desktop ? nullptr : rect, flags & RDW_ERASE, children);
    }
  }
  // Invalidation is finished by now, so RDW_ERASENOW and RDW_UPDATENOW act on the new area within
  // this same call.
  for (HWND t : targets) {
    if (flags & RDW_VALIDATE) ValidateRect(t, hwnd == GetDesktopWindow() ? nullptr : rect);
    if (flags & RDW_FRAME) NotifyChanged(t, WCH_FRAME);
    if (flags & RDW_ERASENOW) GetUpdateRect(t, nullptr, TRUE);
    if (flags & RDW_UPDATENOW) UpdateWindow(t);
  }
  return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps) return nullptr;
  *ps = PAINTSTRUCT{};
  bool erase;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    ps->rcPaint = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
    erase = w->hasUpdate && w->erase;
    // The box is taken before the DC is fetched and the background erased, so an invalidation made
    // while painting starts a fresh box and causes another paint.
    w->hasUpdate = false;
    w->erase = false;
    w->update = RECT{0, 0, 0, 0};
  }
  const WindowSurfaceHooks& h = SurfaceHooks();
  ps->hdc = h.getPaintDC ? h.getPaintDC(hwnd, &ps->rcPaint) : nullptr;
  // fErase is TRUE only if erasing was due and the window answered zero, which leaves the
  // background to the painter.
  ps->fErase = erase ? !EraseNow(hwnd, ps->hdc) : FALSE;
  return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  const WindowSurfaceHooks& h = SurfaceHooks();
  if (ps && ps->hdc && h.releasePaintDC) h.releasePaintDC(hwnd, ps->hdc);
  return TRUE;
}
