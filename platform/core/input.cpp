// Input: the key-state tables, injected keyboard and mouse input, its routing to windows, the
// thread hooks that see it first, mouse capture, cursor position and clipping, and the
// keyboard layout (US) behind TranslateMessage and VkKeyScan.
//
// Sections: KEY STATE - KEYBOARD LAYOUT - ROUTING AND INJECTION - RETRIEVAL AND HOOKS -
// CAPTURE AND CURSOR
#include <atomic>
#include <algorithm>
#include <cstdlib>

#include "core/display_backend.h"
#include "core/window_internal.h"

namespace kuv::core {

// ======================================== KEY STATE

// 0x80: down; 0x01: toggled (each fresh press flips it).
static BYTE gAsyncKeys[256];
static bool gAsyncPressed[256];  // pressed since the last GetAsyncKeyState of the key
// Changed in TakeInputLocked as an input message is removed, so it trails gAsyncKeys, which
// changes at injection. GetKeyState and TranslateMessage read this table and so see the keys as
// they were at the message being handled, even when later input is already queued.
static BYTE gSyncKeys[256];      // as of the last input message a thread took

// Applies one press or release to either table; callers hold the lock. The toggle bit flips only
// when the key was up, so auto-repeat leaves it alone: a fresh press turns 0x00 into 0x81, a
// repeat keeps 0x81, the release leaves 0x01 and the next press gives 0x80.
static void SetKey(BYTE* table, UINT vk, bool down) {
  vk &= 0xFF;
  if (down && !(table[vk] & 0x80)) table[vk] ^= 0x01;
  table[vk] = down ? (table[vk] | 0x80) : (table[vk] & ~0x80);
  // The generic modifier keys follow their left and right keys.
  static const UINT pairs[3][3] = {{VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
                                   {VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
                                   {VK_MENU, VK_LMENU, VK_RMENU}};
  for (auto& p : pairs) {
    // A press of the generic key counts as the left key; its release clears both sides, since
    // otherwise a right key still marked down would disagree with the generic one.
    if (vk == p[0]) {
      table[p[1]] = down ? (table[p[1]] | 0x80) : (table[p[1]] & ~0x80);
      if (!down) table[p[2]] &= ~0x80;
    }
    if (vk == p[1] || vk == p[2]) {
      bool any = (table[p[1]] | table[p[2]]) & 0x80;
      table[p[0]] = any ? (table[p[0]] | 0x80) : (table[p[0]] & ~0x80);
    }
  }
}

static bool Down(const BYTE* table, UINT vk) { return table[vk & 0xFF] & 0x80; }

static WPARAM MouseKeyFlags(const BYTE* t) {
  return (Down(t, VK_LBUTTON) ? MK_LBUTTON : 0) | (Down(t, VK_RBUTTON) ? MK_RBUTTON : 0) |
         (Down(t, VK_MBUTTON) ? MK_MBUTTON : 0) | (Down(t, VK_SHIFT) ? MK_SHIFT : 0) |
         (Down(t, VK_CONTROL) ? MK_CONTROL : 0);
}

// ======================================== KEYBOARD LAYOUT

struct KeyChars {
  BYTE vk;
  char plain;
  char shifted;
};

// CharOfKey and VkKeyScan both search this from the top and take the first match, so the order
// matters where a character appears twice. Letters and the digits of the number pad are absent
// because CharOfKey computes them.
static const KeyChars kLayout[] = {
    {'0', '0', ')'}, {'1', '1', '!'}, {'2', '2', '@'}, {'3', '3', '#'}, {'4', '4', '$'},
    {'5', '5', '%'}, {'6', '6', '^'}, {'7', '7', '&'}, {'8', '8', '*'}, {'9', '9', '('},
    {VK_SPACE, ' ', ' '}, {VK_OEM_1, ';', ':'}, {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'}, {VK_OEM_3, '`', '~'},
    {VK_OEM_4, '[', '{'}, {VK_OEM_5, '\\', '|'}, {VK_OEM_6, ']', '}'}, {VK_OEM_7, '\'', '"'},
    {VK_MULTIPLY, '*', '*'}, {VK_ADD, '+', '+'}, {VK_SUBTRACT, '-', '-'}, {VK_DECIMAL, '.', '.'},
    {VK_DIVIDE, '/', '/'}, {VK_RETURN, '\r', '\r'}, {VK_BACK, '\b', '\b'}, {VK_TAB, '\t', '\t'},
    {VK_ESCAPE, 27, 27},
};

// The character a key gives with the given key state, 0 for none.
static int CharOfKey(UINT vk, const BYTE* t) {
  bool shift = Down(t, VK_SHIFT), ctrl = Down(t, VK_CONTROL), alt = Down(t, VK_MENU);
  if (ctrl && alt) return 0;
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return (int)(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other, hence the comparison: either one alone gives a
    // capital, both or neither a small letter. Caps Lock counts by its toggle bit, not by being
    // held, and affects letters only.
    bool upper = shift != (bool)(t[VK_CAPITAL] & 0x01);
    return upper ? (int)vk : (int)(vk - 'A' + 'a');
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return ctrl ? 0 : (int)('0' + vk - VK_NUMPAD0);
  if (ctrl) {
    if (vk == VK_ESCAPE) return 27;
    if (vk == VK_RETURN) return '\n';
    if (vk == VK_BACK) return 0x7F;
    return 0;
  }
  for (const KeyChars& k : kLayout) {
    if (k.vk == vk) return (BYTE)(shift ? k.shifted : k.plain);
  }
  return 0;
}

// Scan codes of the keys (set 1), and whether a key is an extended key.
static UINT ScanOfKey(UINT vk) {
  static const BYTE row1[] = "1234567890";
  static const BYTE letters[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (vk >= 'A' && vk <= 'Z') return letters[vk - 'A'];
  for (int i = 0; i < 10; i++) {
    if (vk == row1[i]) return 0x02 + i;
  }
  if (vk >= VK_F1 && vk <= VK_F10) return 0x3B + (vk - VK_F1);
  switch (vk) {
    case VK_F11: return 0x57;
    case VK_F12: return 0x58;
    case VK_ESCAPE: return 0x01;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_RETURN: return 0x1C;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: return 0x1D;
    case VK_SHIFT: case VK_LSHIFT: return 0x2A;
    case VK_RSHIFT: return 0x36;
    case VK_MENU: case VK_LMENU: case VK_RMENU: return 0x38;
    case VK_SPACE: return 0x39;
    case VK_CAPITAL: return 0x3A;
    case VK_OEM_MINUS: return 0x0C;
    case VK_OEM_PLUS: return 0x0D;
    case VK_OEM_4: return 0x1A;
    case VK_OEM_6: return 0x1B;
    case VK_OEM_1: return 0x27;
    case VK_OEM_7: return 0x28;
    case VK_OEM_3: return 0x29;
    case VK_OEM_5: return 0x2B;
    case VK_OEM_COMMA: return 0x33;
    case VK_OEM_PERIOD: return 0x34;
    // Slash and the number pad's divide key share a scan code, as do the arrow keys and the number
    // pad digits; IsExtendedKey supplies the bit that tells them apart in a key message.
    case VK_OEM_2: case VK_DIVIDE: return 0x35;
    case VK_MULTIPLY: return 0x37;
    case VK_NUMLOCK: return 0x45;
    case VK_SCROLL: return 0x46;
    case VK_HOME: case VK_NUMPAD7: return 0x47;
    case VK_UP: case VK_NUMPAD8: return 0x48;
    case VK_PRIOR: case VK_NUMPAD9: return 0x49;
    case VK_SUBTRACT: return 0x4A;
    case VK_LEFT: case VK_NUMPAD4: return 0x4B;
    case VK_NUMPAD5: return 0x4C;
    case VK_RIGHT: case VK_NUMPAD6: return 0x4D;
    case VK_ADD: return 0x4E;
    case VK_END: case VK_NUMPAD1: return 0x4F;
    case VK_DOWN: case VK_NUMPAD2: return 0x50;
    case VK_NEXT: case VK_NUMPAD3: return 0x51;
    case VK_INSERT: case VK_NUMPAD0: return 0x52;
    case VK_DELETE: case VK_DECIMAL: return 0x53;
    case VK_CANCEL: case VK_PAUSE: return 0x46;
  }
  return 0;
}

static bool IsExtendedKey(UINT vk) {
  switch (vk) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_RCONTROL: case VK_RMENU:
    case VK_DIVIDE: case VK_NUMLOCK: case VK_CANCEL: case VK_SNAPSHOT: case VK_LWIN: case VK_RWIN: case VK_APPS:
      return true;
  }
  return false;
}

// ======================================== ROUTING AND INJECTION

// Where a click lands: the capture window, else the window under the point; input over a
// disabled top-level window is dropped. Lock held.
static HWND MouseTargetLocked(POINT pt, bool* captured) {
  WinState& s = W();
  *captured = false;
  // Capture wins over position and over the disabled check below. FindWin guards against a capture
  // handle whose window is gone, in which case the click falls through to the window under the
  // point.
  if (s.capture && FindWin(s.capture)) {
    *captured = true;
    return s.capture;
  }
  HWND h = WindowFromPointLocked(pt);
  if (!h) return nullptr;
  Window* top = FindWin(TopLevelOf(h));
  if (!top || (top->style & WS_DISABLED)) return nullptr;
  return h;
}

// The window TrackMouseEvent watches for the cursor leaving it; lock held.
HWND gLeaveTracked = nullptr;

bool InsideWindowLocked(HWND tracked, POINT pt) {
  HWND h = WindowFromPointLocked(pt);
  return h != nullptr && (h == tracked || TopLevelOf(h) == tracked);
}

// The tracked window when the point lies outside it (the tracking then ends); lock held.
HWND LeftTrackedWindowLocked(POINT pt) {
  // Tracking is one shot: the handle is cleared before it is returned, so a window gets at most
  // one WM_MOUSELEAVE per TrackMouseEvent call. A tracked window that no longer exists also ends
  // the tracking, but yields null so that no message is posted.
  HWND t = gLeaveTracked;
  if (t == nullptr) return nullptr;
  if (FindWin(t) && InsideWindowLocked(t, pt)) return nullptr;
  gLeaveTracked = nullptr;
  return FindWin(t) ? t : nullptr;
}

static bool QueueInput(const InputEvent& ev) {
  Window* w = FindWin(ev.hwnd);
  auto q = w ? QueueOf(w->threadId) : nullptr;
  if (!q) return false;
  // Successive moves to one window merge, as a display reports only the latest position.
  if (ev.message == WM_MOUSEMOVE && !q->input.empty() && q->input.back().message == WM_MOUSEMOVE &&
      q->input.back().hwnd == ev.hwnd) {
    // The whole event is replaced, so a move that a peek had already cooked becomes uncooked again
    // and is hit-tested at its new point. Only the last entry is compared: a click between two
    // moves keeps them apart, which preserves the order of events.
    q->input.back() = ev;
  } else {
    q->input.push_back(ev);
  }
  WakeQueue(*q);
  return true;
}

static POINT ClampCursor(POINT p) {
  WinState& s = W();
  BackendRect m;
  Display().monitorRect(0, &m, nullptr);
  RECT r = s.clipped ? s.clip : RECT{m.left, m.top, m.right, m.bottom};
  // Right and bottom edges lie outside the rectangle, so a screen 1920 wide allows x from 0 to
  // 1919. The inner max keeps the upper bound from dropping under the lower one, which std::clamp
  // does not permit.
  p.x = std::clamp(p.x, r.left, std::max(r.left, r.right - 1));
  p.y = std::clamp(p.y, r.top, std::max(r.top, r.bottom - 1));
  return p;
}

// Returns 0 for messages that are not a button press or release, such as moves and the wheel;
// callers test for that to skip the key tables. Double-click messages are not known here, so pass
// the original event message rather than the cooked one.
static UINT ButtonKey(UINT msg, bool* down) {
  *down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
  switch (msg) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: return VK_LBUTTON;
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: return VK_RBUTTON;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: return VK_MBUTTON;
  }
  return 0;
}

}  // namespace kuv::core

using namespace kuv::core;

// Entry for synthetic mouse input: moves the cursor, updates the asynchronous key table, then
// queues the event for its target. FALSE with a valid message means that no window took the event,
// yet the cursor and key state have changed all the same.
BOOL KuvInjectMouse(UINT msg, int screenX, int screenY, int wheelDelta, ULONG_PTR extraInfo) {
  switch (msg) {
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MOUSEWHEEL:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  std::unique_lock lk(W().lock);
  WinState& s = W();
  POINT pt = ClampCursor(POINT{screenX, screenY});
  s.cursor = pt;
  if (HWND left = LeftTrackedWindowLocked(pt)) {
    // PostMessage takes the same non-recursive lock, so it must be released around the call.
    lk.unlock();
    PostMessage(left, WM_MOUSELEAVE, 0, 0);
    lk.lock();
  }
  bool down;
  if (UINT vk = ButtonKey(msg, &down)) {
    SetKey(gAsyncKeys, vk, down);
    if (down) gAsyncPressed[vk] = true;
  }
  InputEvent ev = {};
  ev.message = msg;
  ev.pt = pt;
  ev.time = TickMs();
  ev.wheel = wheelDelta;
  ev.extraInfo = extraInfo;
  // Taken after SetKey, so a press carries its own button flag and a release does not:
  // WM_LBUTTONDOWN has MK_LBUTTON set, WM_LBUTTONUP has it clear.
  ev.keyFlags = (LPARAM)MouseKeyFlags(gAsyncKeys);
  if (msg == WM_MOUSEWHEEL) {  // the wheel goes to the focus window
    ev.hwnd = s.focus && FindWin(s.focus) ? s.focus : s.active;
    if (!ev.hwnd) ev.hwnd = MouseTargetLocked(pt, &ev.captured);
  } else {
    ev.hwnd = MouseTargetLocked(pt, &ev.captured);
  }
  return ev.hwnd && QueueInput(ev) ? TRUE : FALSE;
}

BOOL KuvInjectKey(UINT vk, BOOL down) {
  vk &= 0xFF;
  if (vk == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lk(W().lock);
  WinState& s = W();
  // Read before SetKey overwrites it; it becomes bit 30, the previous state, by which a window
  // tells auto-repeat from a fresh press.
  bool wasDown = Down(gAsyncKeys, vk);
  SetKey(gAsyncKeys, vk, down);
  if (down) gAsyncPressed[vk] = true;
  // The key itself is tested as well because SetKey has already run: on the release of Alt the
  // table shows it up, yet without Ctrl the message must still be a WM_SYSKEYUP.
  bool alt = Down(gAsyncKeys, VK_MENU) || (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU);
  bool ctrl = Down(gAsyncKeys, VK_CONTROL);
  HWND target = s.focus && FindWin(s.focus) ? s.focus : nullptr;
  // Alt combinations and F10 are system keys; with no focus window the active window gets
  // every key as a system key.
  bool sys = (alt && !ctrl) || vk == VK_F10 || !target;
  if (!target) target = s.active && FindWin(s.active) ? s.active : nullptr;
  if (!target) return FALSE;
  InputEvent ev = {};
  ev.hwnd = target;
  ev.message = sys ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  ev.pt = s.cursor;
  ev.time = TickMs();
  ev.vk = vk;
  // Packs the standard key lParam: repeat count 1, scan code from bit 16, extended key at 24, Alt
  // at 29, previous state at 30 and release at 31. For the A key, scan code 0x1E, a fresh press
  // gives 0x001E0001, an auto-repeat 0x401E0001 and the release 0xC01E0001.
  ev.keyFlags = (LPARAM)(1u | (ScanOfKey(vk) << 16) | (IsExtendedKey(vk) ? 1u << 24 : 0u) |
                         (sys && alt ? 1u << 29 : 0u) | ((wasDown || !down) ? 1u << 30 : 0u) |
                         (down ? 0u : 1u << 31));
  return QueueInput(ev) ? TRUE : FALSE;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track) {
  if (track == nullptr || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HWND leftAlready = nullptr;
  {
    std::lock_guard lk(W().lock);
    if (track->dwFlags & TME_CANCEL) {
      if (gLeaveTracked == track->hwndTrack) gLeaveTracked = nullptr;
      return TRUE;
    }
    if (!(track->dwFlags & TME_LEAVE)) return TRUE;
    if (!FindWin(track->hwndTrack)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    gLeaveTracked = track->hwndTrack;
    // The pointer may already be outside when tracking starts; waiting for the next move could
    // then leave the window without its message, so the check is made at once. The post follows
    // after the lock is released.
    leftAlready = LeftTrackedWindowLocked(W().cursor);
  }
  if (leftAlready) PostMessage(leftAlready, WM_MOUSELEAVE, 0, 0);
  return TRUE;
}

void keybd_event(BYTE vk, BYTE, DWORD flags, ULONG_PTR) { KuvInjectKey(vk, !(flags & KEYEVENTF_KEYUP)); }

void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extraInfo) {
  POINT p;
  GetCursorPos(&p);
  if (flags & MOUSEEVENTF_ABSOLUTE) {
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    // Absolute coordinates span the screen in 65536 steps whatever its size: on a screen 1920
    // wide, dx 32768 gives 32768 * 1920 / 65536 = 960. The product is taken in 64 bits so that it
    // does not overflow.
    p = POINT{(LONG)((uint64_t)(dx & 0xFFFF) * w / 65536), (LONG)((uint64_t)(dy & 0xFFFF) * h / 65536)};
  } else if (flags & MOUSEEVENTF_MOVE) {
    p.x += (LONG)dx;
    p.y += (LONG)dy;
  }
  if (flags & (MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE)) KuvInjectMouse(WM_MOUSEMOVE, p.x, p.y, 0, extraInfo);
  static const std::pair<DWORD, UINT> buttons[] = {
      {MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN},   {MOUSEEVENTF_LEFTUP, WM_LBUTTONUP},
      {MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN},  {MOUSEEVENTF_RIGHTUP, WM_RBUTTONUP},
      {MOUSEEVENTF_MIDDLEDOWN, WM_MBUTTONDOWN}, {MOUSEEVENTF_MIDDLEUP, WM_MBUTTONUP}};
  for (auto& [flag, msg] : buttons) {
    if (flags & flag) KuvInjectMouse(msg, p.x, p.y, 0, extraInfo);
  }
  if (flags & MOUSEEVENTF_WHEEL) KuvInjectMouse(WM_MOUSEWHEEL, p.x, p.y, (int)data, extraInfo);
}

// ======================================== RETRIEVAL AND HOOKS

namespace kuv::core {

// The hook chain of a type for the calling thread, starting after `after` (null: from the
// newest). Calls the first hook found; 0 when there is none.
static LRESULT CallHookChain(int type, HHOOK after, int code, WPARAM wParam, LPARAM lParam) {
  HOOKPROC proc = nullptr;
  {
    std::lock_guard lk(W().lock);
    DWORD self = GetCurrentThreadId();
    auto& hooks = W().hooks;
    size_t i = 0;
    if (after) {
      while (i < hooks.size() && hooks[i].handle != after) i++;
      if (i == hooks.size()) return 0;
      i++;
    }
    for (; i < hooks.size(); i++) {
      if (hooks[i].type == type && (hooks[i].threadId == 0 || hooks[i].threadId == self)) {
        proc = hooks[i].proc;
        break;
      }
    }
  }
  // Run after the lock is released, since a hook procedure commonly calls CallNextHookEx, which
  // takes it. Only one procedure is called here; the older ones run only if it passes the call on.
  return proc ? proc(code, wParam, lParam) : 0;
}

static int HookTypeOf(HHOOK hook) {
  std::lock_guard lk(W().lock);
  for (const Hook& h : W().hooks) {
    if (h.handle == hook) return h.type;
  }
  return 0;
}

struct ClickMemory {
  UINT message;
  HWND hwnd;
  DWORD time;
  POINT pt;
};
// The last press that could begin a double click, shared by all threads and guarded by the lock.
// It is written as a press is cooked and zeroed once a double click is formed or the press is
// discarded.
static ClickMemory gLastClick;

// Turns a queued input event into the message the window receives. Lock held; released while
// the window answers WM_NCHITTEST. False when the event is to be dropped.
static bool Cook(std::unique_lock<std::mutex>& lk, const InputEvent& ev, MSG* out, UINT* hit) {
  Window* w = FindWin(ev.hwnd);
  if (!w) return false;
  *out = MSG{ev.hwnd, ev.message, 0, 0, ev.time, ev.pt};
  *hit = HTCLIENT;
  if (ev.message >= WM_KEYFIRST && ev.message <= WM_KEYLAST) {
    out->wParam = ev.vk;
    out->lParam = ev.keyFlags;
    return true;
  }
  if (ev.message == WM_MOUSEWHEEL) {
    // The wheel amount goes into the high word through SHORT so that its sign survives: -120 with
    // Shift held gives 0xFF880004. The point stays in screen coordinates, unlike that of client
    // mouse messages.
    out->wParam = MAKEWPARAM((WORD)ev.keyFlags, (WORD)(SHORT)ev.wheel);
    out->lParam = MAKELPARAM(ev.pt.x, ev.pt.y);
    return true;
  }
  if (!ev.captured) {
    lk.unlock();
    LRESULT r = SendMessage(ev.hwnd, WM_NCHITTEST, 0, MAKELPARAM(ev.pt.x, ev.pt.y));
    lk.lock();
    if (!FindWin(ev.hwnd)) return false;
    *hit = (UINT)(int)r;
    if ((int)r == HTERROR || (int)r == HTTRANSPARENT) {
      if (ev.message != WM_MOUSEMOVE) return false;
      *hit = HTNOWHERE;
    }
  }
  UINT msg = ev.message;
  bool client = *hit == HTCLIENT;
  bool isDown = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
  if (isDown) {
    int half = GetSystemMetrics(SM_CXDOUBLECLK) / 2, halfY = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    bool allowed = client ? (w->cls->style & CS_DBLCLKS) != 0 : true;
    // Same button, same window, within the time and near the first point. The time subtraction is
    // unsigned, so it stays right when the tick count wraps. With a double-click width of 4, half
    // is 2 and x may differ by up to 2 either way.
    bool dbl = allowed && gLastClick.message == msg && gLastClick.hwnd == ev.hwnd &&
               ev.time - gLastClick.time <= W().doubleClickTime && std::abs(ev.pt.x - gLastClick.pt.x) <= half &&
               std::abs(ev.pt.y - gLastClick.pt.y) <= halfY;
    if (dbl) {
      msg += 2;  // WM_xBUTTONDOWN -> WM_xBUTTONDBLCLK
      gLastClick = {};
    } else {
      gLastClick = {msg, ev.hwnd, ev.time, ev.pt};
    }
  }
  if (client) {
    POINT o = ClientOriginLocked(ev.hwnd);
    out->message = msg;
    out->wParam = (WPARAM)ev.keyFlags;
    out->lParam = MAKELPARAM(ev.pt.x - o.x, ev.pt.y - o.y);
  } else {
    // The non-client messages run in the same order as the client ones, so a shift suffices:
    // WM_LBUTTONDOWN 0x0201 - 0x0200 + 0x00A0 = 0x00A1, WM_NCLBUTTONDOWN. They carry the hit code
    // in wParam and screen coordinates in lParam.
    out->message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    out->wParam = *hit;
    out->lParam = MAKELPARAM(ev.pt.x, ev.pt.y);
  }
  return true;
}

// Finds the first queued event that passes the filter, cooks it on first sight and, when removing,
// runs the hooks, activation, parent notices and WM_SETCURSOR before handing it over. The lock is
// held on entry and exit but released whenever window or hook code runs, so the queue can change
// in between. Callers must not keep iterators into it.
bool TakeInputLocked(std::unique_lock<std::mutex>& lk, ThreadQueue& q, MSG* out, HWND filter, UINT fmin,
                     UINT fmax, bool remove) {
  for (size_t i = 0; i < q.input.size();) {
    InputEvent ev = q.input[i];
    MSG m;
    UINT hit;
    // Cooking may run window code; the event is taken out meanwhile so a nested loop does not
    // see it twice.
    q.input.erase(q.input.begin() + i);
    if (!ev.cooked) {
      if (!Cook(lk, ev, &m, &hit)) continue;
      // The result is kept with the event, so a later peek or get neither hit-tests again nor
      // counts the same press twice towards a double click.
      ev.cooked = true;
      ev.msg = m;
      ev.hit = hit;
    } else if (!FindWin(ev.hwnd)) {
      continue;
    } else {
      m = ev.msg;
      hit = ev.hit;
    }
    if (!FilterMatches(filter, fmin, fmax, m.hwnd, m.message)) {
      // Nested code may have shortened the queue while the lock was open, so the old index is
      // capped before the event goes back.
      i = std::min(i, q.input.size());
      q.input.insert(q.input.begin() + i, ev);
      i++;
      continue;
    }
    if (!remove) {
      i = std::min(i, q.input.size());
      q.input.insert(q.input.begin() + i, ev);
      *out = m;
      q.lastExtra = ev.extraInfo;
      return true;
    }
    bool key = ev.message >= WM_KEYFIRST && ev.message <= WM_KEYLAST;
    bool down;
    if (key) {
      // The table changes only on removal and before the hooks run, so hooks and the window
      // procedure already see this key in GetKeyState. A peek that leaves the event leaves the
      // table too.
      SetKey(gSyncKeys, ev.vk, ev.message == WM_KEYDOWN || ev.message == WM_SYSKEYDOWN);
    } else if (UINT vk = ButtonKey(ev.message, &down)) {
      SetKey(gSyncKeys, vk, down);
    }
    lk.unlock();
    bool discard;
    if (key) {
      discard = CallHookChain(WH_KEYBOARD, nullptr, HC_ACTION, m.wParam, m.lParam) != 0;
    } else {
      MOUSEHOOKSTRUCT mh = {ev.pt, m.hwnd, hit, ev.extraInfo};
      discard = CallHookChain(WH_MOUSE, nullptr, HC_ACTION, m.message, (LPARAM)&mh) != 0;
    }
    // A click on an inactive window activates it first (WM_MOUSEACTIVATE decides).
    bool isDown = !key && ButtonKey(ev.message, &down) && down;
    if (!discard && isDown && !ev.captured) {
      HWND top = GetAncestor(m.hwnd, GA_ROOT);
      if (top && top != GetActiveWindow() && !(GetWindowLong(top, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) {
        // Only MA_ACTIVATE and MA_ACTIVATEANDEAT activate the window; the two EAT answers discard
        // the press, whether or not the window was activated.
        LRESULT r = SendMessage(m.hwnd, WM_MOUSEACTIVATE, (WPARAM)top, MAKELPARAM(hit, m.message));
        if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) ActivateWindowHow(top, WA_CLICKACTIVE);
        discard = r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT;
      }
    }
    // A press in a child's client area is told to its parents, nearest first, with the point in
    // each parent's client coordinates; a child marked WS_EX_NOPARENTNOTIFY stops the chain.
    if (!discard && isDown && m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
      UINT down = m.message == WM_LBUTTONDBLCLK || m.message == WM_RBUTTONDBLCLK || m.message == WM_MBUTTONDBLCLK
                      ? m.message - 2
                      : m.message;
      for (HWND child = m.hwnd; child && (GetWindowLong(child, GWL_STYLE) & WS_CHILD) &&
                                !(GetWindowLong(child, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY);) {
        HWND parent = GetParent(child);
        if (!parent) break;
        POINT p = ev.pt;
        ScreenToClient(parent, &p);
        SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(down, 0), MAKELPARAM(p.x, p.y));
        child = parent;
      }
    }
    // The window under the pointer chooses the cursor (the capture window keeps it).
    if (!discard && !key && ev.message != WM_MOUSEWHEEL && !ev.captured) {
      SendMessage(m.hwnd, WM_SETCURSOR, (WPARAM)m.hwnd, MAKELPARAM(hit, ev.message));
    }
    lk.lock();
    if (discard) {
      // A press that no window received is not the first half of a double click.
      if (isDown && gLastClick.hwnd == m.hwnd && gLastClick.time == ev.time) gLastClick = {};
      i = 0;
      continue;
    }
    *out = m;
    q.lastExtra = ev.extraInfo;
    return true;
  }
  return false;
}

}  // namespace kuv::core

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (idHook != WH_KEYBOARD && idHook != WH_MOUSE) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (!proc) {
    SetLastError(ERROR_INVALID_FILTER_PROC);
    return nullptr;
  }
  std::lock_guard lk(W().lock);
  // A thread without a queue is refused, except the caller, which may set a hook before its first
  // message call has created one. Thread id 0 hooks all threads.
  if (threadId && !QueueOf(threadId) && threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HHOOK h = (HHOOK)(uintptr_t)(W().nextHook++);
  // Newest first: CallHookChain walks from the front, so a hook set later sees input before the
  // earlier ones.
  W().hooks.insert(W().hooks.begin(), Hook{h, idHook, proc, threadId});
  return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::lock_guard lk(W().lock);
  auto& hooks = W().hooks;
  auto it = std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hook; });
  if (it == hooks.end()) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  hooks.erase(it);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  int type = HookTypeOf(hook);
  return type ? CallHookChain(type, hook, code, wParam, lParam) : 0;
}

SHORT GetAsyncKeyState(int vk) {
  std::lock_guard lk(W().lock);
  vk &= 0xFF;
  SHORT r = (SHORT)((Down(gAsyncKeys, vk) ? 0x8000 : 0) | (gAsyncPressed[vk] ? 1 : 0));
  gAsyncPressed[vk] = false;
  return r;
}

SHORT GetKeyState(int vk) {
  std::lock_guard lk(W().lock);
  vk &= 0xFF;
  return (SHORT)((Down(gSyncKeys, vk) ? 0xFF80 : 0) | (gSyncKeys[vk] & 0x01));
}

BOOL GetKeyboardState(BYTE* keyState) {
  if (!keyState) return FALSE;
  std::lock_guard lk(W().lock);
  std::copy(gSyncKeys, gSyncKeys + 256, keyState);
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  UINT m = msg->message;
  if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN) return m == WM_KEYUP || m == WM_SYSKEYUP;
  int ch;
  {
    std::lock_guard lk(W().lock);
    ch = CharOfKey((UINT)msg->wParam, gSyncKeys);
  }
  if (ch) {
    std::lock_guard lk(W().lock);
    auto q = CurrentQueueLocked();
    // The character comes next, before anything posted since.
    q->posted.push_front(MSG{msg->hwnd, m == WM_KEYDOWN ? (UINT)WM_CHAR : (UINT)WM_SYSCHAR, (WPARAM)ch,
                             msg->lParam, msg->time, msg->pt});
    WakeQueue(*q);
  }
  return TRUE;
}

// Returns the key in the low byte and 0x100 for Shift: 'a' gives 0x41, 'A' 0x141 and '!' 0x131. -1
// means the layout has no key for the character.
SHORT VkKeyScan(CHAR ch) {
  BYTE c = (BYTE)ch;
  if (c >= 'a' && c <= 'z') return (SHORT)(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return (SHORT)(0x100 | c);
  for (const KeyChars& k : kLayout) {
    if (k.vk >= VK_MULTIPLY && k.vk <= VK_DIVIDE) continue;  // prefer the main keyboard
    if ((BYTE)k.plain == c) return k.vk;
    if ((BYTE)k.shifted == c) return (SHORT)(0x100 | k.vk);
  }
  return -1;
}

UINT MapVirtualKey(UINT code, UINT mapType) {
  switch (mapType) {
    case MAPVK_VK_TO_VSC:
      return ScanOfKey(code);
    case MAPVK_VSC_TO_VK:
      for (UINT vk = 1; vk < 256; vk++) {
        // Where keys share a scan code the lowest virtual key wins: 0x1D gives VK_CONTROL (0x11)
        // rather than VK_LCONTROL (0xA2), and 0x2A VK_SHIFT rather than VK_LSHIFT.
        if (ScanOfKey(vk) == code && code != 0) return vk;
      }
      return 0;
    case MAPVK_VK_TO_CHAR: {
      BYTE none[256] = {};
      int ch = CharOfKey(code, none);
      return ch >= 'a' && ch <= 'z' ? (UINT)(ch - 'a' + 'A') : (UINT)ch;
    }
  }
  return 0;
}

// ======================================== CAPTURE AND CURSOR

HWND SetCapture(HWND hwnd) {
  HWND old;
  {
    std::lock_guard lk(W().lock);
    if (!FindWin(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    old = W().capture;
    W().capture = hwnd;
  }
  // Sent after the lock is released, because SendMessage takes it and the old window may call back
  // into these functions. Setting the same window again sends nothing.
  if (old && old != hwnd) SendMessage(old, WM_CAPTURECHANGED, 0, (LPARAM)hwnd);
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    std::lock_guard lk(W().lock);
    old = W().capture;
    W().capture = nullptr;
  }
  if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard lk(W().lock);
  return W().capture;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  std::lock_guard lk(W().lock);
  *point = W().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  POINT p;
  {
    std::lock_guard lk(W().lock);
    p = ClampCursor(POINT{x, y});
  }
  if (Display().cursorMoved) Display().cursorMoved(p.x, p.y);
  if (!KuvInjectMouse(WM_MOUSEMOVE, p.x, p.y, 0, 0)) {
    std::lock_guard lk(W().lock);
    W().cursor = p;
  }
  return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
  POINT p;
  bool moved;
  {
    std::lock_guard lk(W().lock);
    WinState& s = W();
    if (!rect) {
      s.clipped = false;
      return TRUE;
    }
    BackendRect m;
    Display().monitorRect(0, &m, nullptr);
    RECT r = {std::max(rect->left, (LONG)m.left), std::max(rect->top, (LONG)m.top),
              std::min(rect->right, (LONG)m.right), std::min(rect->bottom, (LONG)m.bottom)};
    // A rectangle that is empty or misses the monitor would leave no point for the cursor, so it
    // is widened to one pixel: left 100 and right 100 become 100 to 101, which pins x at 100.
    if (r.right <= r.left) r.right = r.left + 1;
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    s.clip = r;
    s.clipped = true;
    p = ClampCursor(s.cursor);
    moved = p.x != s.cursor.x || p.y != s.cursor.y;
    s.cursor = p;
  }
  if (moved && Display().cursorMoved) Display().cursorMoved(p.x, p.y);
  return TRUE;
}

BOOL GetClipCursor(LPRECT rect) {
  if (!rect) return FALSE;
  std::lock_guard lk(W().lock);
  if (W().clipped) {
    *rect = W().clip;
  } else {
    BackendRect m;
    Display().monitorRect(0, &m, nullptr);
    *rect = RECT{m.left, m.top, m.right, m.bottom};
  }
  return TRUE;
}

UINT GetDoubleClickTime() {
  std::lock_guard lk(W().lock);
  return W().doubleClickTime;
}

BOOL SetDoubleClickTime(UINT ms) {
  std::lock_guard lk(W().lock);
  W().doubleClickTime = ms ? ms : 500;
  return TRUE;
}

// The cursor's display counter (per process): the program hides the cursor while it puts it on
// a knob and shows it again; the count says whether it is shown.
namespace {
std::atomic<int> sCursorShowCount{0};
}
// Calls must balance: from 0, two hides give -2 and take two shows to return to 0. By the Windows
// rule the cursor shows while the count is 0 or more.
int ShowCursor(BOOL show) { return show ? ++sCursorShowCount : --sCursorShowCount; }
