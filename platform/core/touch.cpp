// Multitouch: windows registered for touch, the touches that are down with the window each
// belongs to, the touch input blocks that WM_TOUCH hands out, the pointer input made from the
// first touch of a gesture, and SendInput.
//
// Sections: TOUCHES - TOUCH INPUT BLOCKS - REGISTRATION - SYNTHESISED INPUT
#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <vector>

#include "core/window_internal.h"
#include "win32_testing.h"

namespace {

// ======================================== TOUCHES

struct DownTouch {
  DWORD sourceId;  // the id the source (display, test) gives the touch
  DWORD id;        // the id WM_TOUCH reports
  HWND hwnd;       // the registered window the touch belongs to, null for none
  bool primary;    // the first touch of its gesture: it moves the pointer
};

// The touch tables have a lock of their own, taken before the window core's and never inside it.
std::mutex gTouchLock;
std::vector<DownTouch> gDown;
DWORD gNextTouchId = 1;

// ======================================== TOUCH INPUT BLOCKS

constexpr uintptr_t kBlockTag = 0x5443ull << 48;
constexpr size_t kMaxBlocks = 4096;  // blocks nobody closes are dropped, oldest first

struct Block {
  uintptr_t handle;
  std::vector<TOUCHINPUT> inputs;
};
std::deque<Block> gBlocks;
uintptr_t gNextBlock = 1;

Block* FindBlock(HTOUCHINPUT h) {
  for (Block& b : gBlocks)
    if (b.handle == (uintptr_t)h) return &b;
  return nullptr;
}

HTOUCHINPUT NewBlock(const TOUCHINPUT& input) {
  if (gBlocks.size() >= kMaxBlocks) gBlocks.pop_front();
  uintptr_t h = kBlockTag | (gNextBlock++ & 0xFFFFFFFFFFFFull);
  gBlocks.push_back(Block{h, {input}});
  return (HTOUCHINPUT)h;
}

// The registered window at or above a window, null for none.
HWND RegisteredWindowOf(HWND h) {
  std::lock_guard lk(kuv::core::W().lock);
  for (kuv::core::Window* w = kuv::core::FindWin(h); w != nullptr; w = kuv::core::FindWin(w->parent)) {
    if (w->touchRegistered && !w->destroying) return w->hwnd;
    if (w->parent == nullptr) break;
  }
  return nullptr;
}

}  // namespace

BOOL KuvInjectTouch(UINT kind, DWORD sourceId, double screenX, double screenY) {
  if (kind != KUV_TOUCH_DOWN && kind != KUV_TOUCH_MOVE && kind != KUV_TOUCH_UP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int px = (int)std::lround(screenX), py = (int)std::lround(screenY);
  DownTouch touch{};
  {
    std::lock_guard lk(gTouchLock);
    size_t i = 0;
    while (i < gDown.size() && gDown[i].sourceId != sourceId) ++i;
    if (i == gDown.size()) {
      if (kind != KUV_TOUCH_DOWN) return FALSE;
      HWND under = WindowFromPoint(POINT{px, py});
      if (under == nullptr) return FALSE;
      DWORD id = gNextTouchId++;
      if (id == 0) id = gNextTouchId++;
      gDown.push_back(DownTouch{sourceId, id, RegisteredWindowOf(under), gDown.empty()});
    } else if (kind == KUV_TOUCH_DOWN) {
      kind = KUV_TOUCH_MOVE;
    }
    touch = gDown[i];
    if (kind == KUV_TOUCH_UP) gDown.erase(gDown.begin() + (long)i);
    if (touch.hwnd != nullptr && IsWindow(touch.hwnd)) {
      TOUCHINPUT in{};
      in.x = (LONG)std::lround(screenX * 100.0);
      in.y = (LONG)std::lround(screenY * 100.0);
      in.dwID = touch.id;
      in.dwFlags = (kind == KUV_TOUCH_DOWN ? TOUCHEVENTF_DOWN : kind == KUV_TOUCH_UP ? TOUCHEVENTF_UP : TOUCHEVENTF_MOVE) |
                   (touch.primary ? TOUCHEVENTF_PRIMARY : 0);
      in.dwTime = GetTickCount();
      HTOUCHINPUT block = NewBlock(in);
      if (!PostMessage(touch.hwnd, WM_TOUCH, MAKEWPARAM(1, 0), (LPARAM)block)) gBlocks.pop_back();
    }
  }
  if (touch.primary) {
    const ULONG_PTR extra = KUV_TOUCH_EXTRA_SIGNATURE | (touch.id & 0x7F);
    KuvInjectMouse(WM_MOUSEMOVE, px, py, 0, extra);
    if (kind == KUV_TOUCH_DOWN) KuvInjectMouse(WM_LBUTTONDOWN, px, py, 0, extra);
    if (kind == KUV_TOUCH_UP) KuvInjectMouse(WM_LBUTTONUP, px, py, 0, extra);
  }
  return TRUE;
}

BOOL GetTouchInputInfo(HTOUCHINPUT input, UINT count, PTOUCHINPUT inputs, int cbSize) {
  if (inputs == nullptr || cbSize != (int)sizeof(TOUCHINPUT) || count == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lk(gTouchLock);
  Block* b = FindBlock(input);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  for (UINT i = 0; i < count && i < b->inputs.size(); ++i) inputs[i] = b->inputs[i];
  return TRUE;
}

BOOL CloseTouchInputHandle(HTOUCHINPUT input) {
  std::lock_guard lk(gTouchLock);
  for (auto it = gBlocks.begin(); it != gBlocks.end(); ++it)
    if (it->handle == (uintptr_t)input) {
      gBlocks.erase(it);
      return TRUE;
    }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

// ======================================== REGISTRATION

static BOOL SetRegistered(HWND hwnd, bool on) {
  std::lock_guard lk(kuv::core::W().lock);
  kuv::core::Window* w = kuv::core::FindWin(hwnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  w->touchRegistered = on;
  return TRUE;
}

BOOL RegisterTouchWindow(HWND hwnd, ULONG) { return SetRegistered(hwnd, true); }
BOOL UnregisterTouchWindow(HWND hwnd) { return SetRegistered(hwnd, false); }

BOOL SetGestureConfig(HWND hwnd, DWORD, UINT, PGESTURECONFIG, UINT) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// ======================================== SYNTHESISED INPUT

UINT SendInput(UINT count, LPINPUT inputs, int cbSize) {
  if (inputs == nullptr || cbSize != (int)sizeof(INPUT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT taken = 0;
  for (UINT i = 0; i < count; ++i) {
    const INPUT& in = inputs[i];
    if (in.type != INPUT_MOUSE) continue;
    const MOUSEINPUT& m = in.mi;
    POINT p;
    GetCursorPos(&p);
    // Without MOUSEEVENTF_MOVE the coordinates are not used: buttons act where the pointer is.
    const bool move = (m.dwFlags & MOUSEEVENTF_MOVE) != 0;
    if (move && (m.dwFlags & MOUSEEVENTF_ABSOLUTE)) {
      // The inverse of x * 65535 / width, rounded, so that a position survives the round trip.
      const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
      const int64_t ax = std::clamp<int64_t>(m.dx, 0, 65535), ay = std::clamp<int64_t>(m.dy, 0, 65535);
      p = POINT{(LONG)((ax * w + 32767) / 65535), (LONG)((ay * h + 32767) / 65535)};
      if (p.x >= w) p.x = w - 1;
      if (p.y >= h) p.y = h - 1;
    } else if (move) {
      p.x += m.dx;
      p.y += m.dy;
    }
    bool ok = true;
    if (move)
      ok = KuvInjectMouse(WM_MOUSEMOVE, p.x, p.y, 0, m.dwExtraInfo) != FALSE;
    static const std::pair<DWORD, UINT> kButtons[] = {
        {MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN},  {MOUSEEVENTF_LEFTUP, WM_LBUTTONUP},
        {MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN}, {MOUSEEVENTF_RIGHTUP, WM_RBUTTONUP},
        {MOUSEEVENTF_MIDDLEDOWN, WM_MBUTTONDOWN}, {MOUSEEVENTF_MIDDLEUP, WM_MBUTTONUP}};
    for (auto& [flag, msg] : kButtons)
      if (m.dwFlags & flag) ok = KuvInjectMouse(msg, p.x, p.y, 0, m.dwExtraInfo) != FALSE && ok;
    if (ok) ++taken;
  }
  return taken;
}
