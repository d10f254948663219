// Activation, keyboard focus and enabling. One active window and one focus window for the
// process; the program as a whole is active while it has an active window.
#include "core/display_backend.h"
#include "core/window_internal.h"

using namespace kuv::core;

// WM_ACTIVATEAPP to every top-level window of the program: to windows of the calling thread at
// once, to others without waiting for them.
static void SendActivateApp(BOOL active) {
  // The handles are copied under the lock and messaged after it is released, since window
  // procedures may call back into functions that take the lock or change the list.
  std::vector<std::pair<HWND, DWORD>> tops;
  {
    std::lock_guard lk(W().lock);
    for (HWND h : W().topLevels) {
      if (Window* w = FindWin(h)) tops.push_back({h, w->threadId});
    }
  }
  DWORD self = GetCurrentThreadId();
  for (auto& [h, thread] : tops) {
    if (thread == self) {
      SendMessage(h, WM_ACTIVATEAPP, active, 0);
    } else {
      SendNotifyMessage(h, WM_ACTIVATEAPP, active, 0);
    }
  }
}

// Makes a top-level window (or none) the active window with the activation messages.
static HWND Activate(HWND hwnd, WORD how) {
  // Returns the previously active window; null means there was none or that the handle was
  // refused.
  HWND old;
  {
    std::lock_guard lk(W().lock);
    WinState& s = W();
    if (hwnd) {
      // Activation belongs to top-level windows, so a child handle is replaced by its top-level
      // window.
      hwnd = TopLevelOf(hwnd);
      if (!hwnd || hwnd == s.desktop) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    }
    old = s.active;
    if (old == hwnd) return old;
    // The new state is stored before any message goes out. Handlers therefore see the new active
    // window, and a nested call for the same window returns at once.
    s.active = hwnd;
    s.appActive = hwnd != nullptr;
  }
  if (old && IsWindow(old)) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), (LPARAM)hwnd);
    HWND focus = GetFocus();
    // Focus is cleared here only when no window takes over. SetFocus(nullptr) skips its activation
    // step, so this does not recurse.
    if (focus && (focus == old || IsChild(old, focus)) && !hwnd) SetFocus(nullptr);
  }
  // The program-wide message marks a change between no active window and some active window. Going
  // from window A to window B sends neither.
  if (!old && hwnd) SendActivateApp(TRUE);
  if (old && !hwnd) SendActivateApp(FALSE);
  if (hwnd) {
    // Only the stacking order changes: the flags make the zero position and size ignored, and
    // SWP_NOACTIVATE keeps this call from starting another activation.
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(how, 0), (LPARAM)old);
  }
  return old;
}

namespace kuv::core {

HWND ActivateWindowHow(HWND hwnd, WORD how) { return Activate(hwnd, how); }

// A window that is hidden, minimised, disabled or about to go loses capture, focus and
// activation; activation passes to its owner or the next visible window.
void DropActiveAndFocus(HWND hwnd, bool activateNext) {
  // Everything is decided under the lock and carried out after it, because the calls at the end
  // take the lock themselves and send messages.
  HWND capture = nullptr, focus = nullptr, next = nullptr;
  bool wasActive = false;
  {
    std::lock_guard lk(W().lock);
    WinState& s = W();
    // True for the window itself and anything below it, so hiding a parent also strips a focused
    // child. Hiding a child leaves its top-level window active.
    auto inside = [&](HWND h) { return h && (h == hwnd || IsDescendant(hwnd, h)); };
    if (inside(s.capture)) capture = s.capture;
    if (inside(s.focus)) focus = s.focus;
    wasActive = inside(s.active);
    if (wasActive && activateNext) {
      Window* w = FindWin(s.active);
      Window* owner = w && w->owner ? FindWin(w->owner) : nullptr;
      // The owner is preferred, but only if it could be active itself: visible, enabled, not
      // minimised and not being destroyed.
      if (owner && (owner->style & WS_VISIBLE) && !(owner->style & (WS_DISABLED | WS_MINIMIZE)) &&
          !owner->destroying) {
        next = owner->hwnd;
      } else {
        for (HWND h : s.topLevels) {
          Window* c = FindWin(h);
          if (c && h != s.active && !c->destroying && !IsDescendant(hwnd, h) && (c->style & WS_VISIBLE) &&
              !(c->style & (WS_DISABLED | WS_MINIMIZE)) && !(c->exStyle & WS_EX_NOACTIVATE)) {
            next = h;
            break;
          }
        }
      }
    }
  }
  if (capture) ReleaseCapture();
  // Focus is checked again because releasing capture may already have moved it; a newer focus
  // window is left alone.
  if (focus && GetFocus() == focus) SetFocus(nullptr);
  // If no candidate was found or wanted, next is null and the program ends up with no active
  // window.
  if (wasActive) Activate(next, WA_ACTIVE);
}

}  // namespace kuv::core

// Null is accepted and deactivates the current window; SetForegroundWindow refuses it.
HWND SetActiveWindow(HWND hwnd) {
  if (hwnd && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return Activate(hwnd, WA_ACTIVE);
}

HWND GetActiveWindow() {
  std::lock_guard lk(W().lock);
  return W().active;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Activate(hwnd, WA_ACTIVE);
  return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetFocus(HWND hwnd) {
  if (hwnd) {
    HWND top;
    {
      std::lock_guard lk(W().lock);
      if (!FindWin(hwnd) || hwnd == W().desktop) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      top = TopLevelOf(hwnd);
      // Already active, so the activation step is skipped.
      if (top == W().active) top = nullptr;
    }
    if (top) Activate(top, WA_ACTIVE);  // focusing a window activates its top-level window
    // Activation handlers may have destroyed the window in the meantime.
    if (!IsWindow(hwnd)) return nullptr;
  }
  HWND old;
  {
    std::lock_guard lk(W().lock);
    // Read only now, since activation handlers may have moved the focus. If it already sits on
    // this window, no messages are sent.
    old = W().focus;
    if (old == hwnd) return old;
    W().focus = hwnd;
  }
  if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, (WPARAM)hwnd, 0);
  if (hwnd && IsWindow(hwnd)) SendMessage(hwnd, WM_SETFOCUS, (WPARAM)old, 0);
  return old;
}

HWND GetFocus() {
  std::lock_guard lk(W().lock);
  return W().focus;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wasDisabled = w->style & WS_DISABLED;
    // Nothing to change, so no message is sent. For example, enabling an enabled window compares
    // false with false and returns FALSE. The result is the earlier disabled state, not success.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
    }
  }
  // The disabled bit is already set here, so handlers run by the focus and capture changes see the
  // window as disabled. WM_ENABLE follows them.
  if (!enable) {
    HWND focus = GetFocus();
    if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  NotifyChanged(hwnd, WCH_FRAME);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  std::lock_guard lk(W().lock);
  Window* w = FindWin(hwnd);
  // Looks only at the window's own style; a disabled parent does not count.
  return w && !(w->style & WS_DISABLED);
}

void KuvSetAppActive(BOOL active) {
  static HWND sLastActive = nullptr;
  if (!active) {
    // Remembered so that the next activation can return to the same window.
    sLastActive = GetActiveWindow();
    if (sLastActive) Activate(nullptr, WA_INACTIVE);
    return;
  }
  if (GetActiveWindow()) return;
  // The remembered window may have been destroyed or hidden while the program was inactive. In
  // that case the first visible, enabled top-level window that accepts activation is used.
  HWND target = IsWindow(sLastActive) && IsWindowVisible(sLastActive) ? sLastActive : nullptr;
  if (!target) {
    std::lock_guard lk(W().lock);
    for (HWND h : W().topLevels) {
      Window* w = FindWin(h);
      if (w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) && !(w->exStyle & WS_EX_NOACTIVATE)) {
        target = h;
        break;
      }
    }
  }
  // Runs after the lock's block has closed, as Activate takes the lock and sends messages. With no
  // target, the program stays inactive.
  if (target) Activate(target, WA_ACTIVE);
}
