// Windows: handles, the window tree and stacking order, creation and destruction, position,
// size and visibility, window longs and text, lookup and enumeration.
//
// Sections: STATE AND HANDLES - TREE HELPERS - CREATION - DESTRUCTION - POSITION AND STACKING -
// SHOW AND HIDE - GEOMETRY QUERIES - LONGS AND TEXT - LOOKUP AND ENUMERATION
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core/display_backend.h"
#include "ipc/ipc_internal.h"
#include "core/window_internal.h"
#include "core/window_surface.h"

namespace kuv::core {

// Keeps the process's windows in a slot table and carries out the Win32 window calls on them. A
// typical call takes W().lock, reads or changes the state, releases the lock and then sends
// messages and tells the display backend, so that window procedures run without this code holding
// the lock. Any message may destroy or change the window, which is why a handle is looked up again
// after each of these gaps and Window pointers are not carried across them. Rectangles are stored
// in the client coordinates of the parent, or in screen coordinates for top-level windows, and
// sibling lists run from the highest window to the lowest.
WindowClass* FindClassLocked(LPCSTR name);

// ======================================== STATE AND HANDLES

// A window handle is a 32-bit value: slot index in the low 14 bits, the slot's generation in
// the next 8 and the process's prefix in the top 10 (so a handle names one window on the
// machine, and another process's handle is recognised as such). Slots are taken round-robin, so
// a value comes back only after all slots have been reused 2^8 times.
static constexpr uint32_t kSlotBits = 14;
static constexpr uint32_t kSlotCount = 1u << kSlotBits;
// The low 14 bits of 0xFFFF are 16383, one above this limit of 16382, so no slot can produce that
// value.
static constexpr uint32_t kLastSlot = kSlotCount - 2;   // keeps 0xFFFF (HWND_BROADCAST) unused
static constexpr uint32_t kGenerationBits = kuv::ipc::IPC_PREFIX_SHIFT - kSlotBits;
static constexpr uint32_t kGenerationMask = (1u << kGenerationBits) - 1;
static uint32_t gHandlePrefix = 0;

static WindowClass gDesktopClass = {0, "#32769", 0, DefWindowProc, 0, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, {}, {}, 0};

// Moves the window into the next free slot and returns its new handle. When the table is full it
// returns null and the window is deleted with w, so a raw pointer the caller kept is then dead.
static HWND AllocHandle(WinState& s, std::unique_ptr<Window> w) {
  for (uint32_t tries = 0; tries < kLastSlot; tries++) {
    uint32_t slot = s.nextSlot;
    // Wraps to 1, not 0, because FindWin refuses slot 0.
    s.nextSlot = slot >= kLastSlot ? 1 : slot + 1;
    if (s.slots[slot]) continue;
    uint32_t gen = (s.generations[slot] + 1) & kGenerationMask;
    // Generation 0 marks a slot that has not been used yet, so a window in the table has a
    // generation of at least 1.
    if (gen == 0) gen = 1;
    s.generations[slot] = gen;
    // Slot 5 on its first use has generation 1, which makes the part below the prefix 0x4000 | 5 =
    // 0x4005; its next use gives 0x8005.
    HWND hwnd = (HWND)(uintptr_t)((gHandlePrefix << kuv::ipc::IPC_PREFIX_SHIFT) | (gen << kSlotBits) | slot);
    w->hwnd = hwnd;
    s.slots[slot] = std::move(w);
    return hwnd;
  }
  return nullptr;
}

// The first call builds the state, and the language makes other threads wait until that is done.
// Nothing in the initializer may call W() again, as re-entering it is undefined; this is why
// AllocHandle is given the state as a parameter. The prefix must be claimed before the desktop's
// handle is made from it.
WinState& W() {
  static WinState* state = [] {
    auto* s = new WinState;  // never freed: windows may be touched while the process exits
    gHandlePrefix = kuv::ipc::ClaimWindowPrefix();
    s->slots.resize(kSlotCount);
    s->generations.assign(kSlotCount, 0);
    auto d = std::make_unique<Window>();
    d->cls = &gDesktopClass;
    d->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    d->proc = DefWindowProc;
    // The desktop has a slot but is not put into topLevels, so stacking, enumeration and hit
    // testing do not meet it. The functions that accept its handle test for it separately.
    s->desktop = AllocHandle(*s, std::move(d));
    return s;
  }();
  return *state;
}

// Returns null for a null handle, a value beyond 32 bits, another process's handle and a stale
// one: once the slot is taken again its generation has moved on and the old value no longer
// matches. The caller holds W().lock for as long as it uses the pointer, since FreeSlot deletes
// the window.
Window* FindWin(HWND hwnd) {
  uintptr_t v = (uintptr_t)hwnd;
  if (v == 0 || v > 0xFFFFFFFFu) return nullptr;
  uint32_t slot = (uint32_t)v & (kSlotCount - 1);
  uint32_t gen = ((uint32_t)v >> kSlotBits) & kGenerationMask;
  // This comes before the prefix test because the first call of W() is what sets gHandlePrefix.
  WinState& s = W();
  if (kuv::ipc::PrefixOfHandle(hwnd) != gHandlePrefix) return nullptr;
  if (slot == 0 || slot > kLastSlot || s.generations[slot] != gen) return nullptr;
  return s.slots[slot].get();
}

// Deletes the Window, so pointers to it end here. The generation is left as it is; AllocHandle
// raises it when the slot is next used.
static void FreeSlot(HWND hwnd) {
  uint32_t slot = (uint32_t)(uintptr_t)hwnd & (kSlotCount - 1);
  W().slots[slot].reset();
}

// ======================================== TREE HELPERS

static std::vector<HWND>& SiblingList(Window* w) {
  // The list is chosen by w->parent, so whoever changes the parent must unlink the window first. A
  // parent that can no longer be found leads to the top-level list.
  if (w->parent) {
    if (Window* p = FindWin(w->parent)) return p->children;
  }
  return W().topLevels;
}

static void Unlink(Window* w) {
  auto& list = SiblingList(w);
  list.erase(std::remove(list.begin(), list.end(), w->hwnd), list.end());
}

// A top-level window gives itself. If the chain of parents breaks on the way up, the result is
// null, not the last window reached.
HWND TopLevelOf(HWND hwnd) {
  Window* w = FindWin(hwnd);
  while (w && w->parent) {
    hwnd = w->parent;
    w = FindWin(hwnd);
  }
  return w ? hwnd : nullptr;
}

// A window does not count as its own descendant, and owners play no part here.
bool IsDescendant(HWND ancestor, HWND hwnd) {
  Window* w = FindWin(hwnd);
  while (w && w->parent) {
    if (w->parent == ancestor) return true;
    w = FindWin(w->parent);
  }
  return false;
}

// The window and each of its ancestors need WS_VISIBLE, so a child of a hidden parent counts as
// hidden even with its own bit set.
bool IsVisibleLocked(HWND hwnd) {
  for (Window* w = FindWin(hwnd); w; w = w->parent ? FindWin(w->parent) : nullptr) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!w->parent) return true;
  }
  return false;
}

// Adds up the client corners along the parent chain, as each is stored relative to the parent's
// client area. A top-level client at left 108 holding a child whose client starts at 12 gives x =
// 120.
POINT ClientOriginLocked(HWND hwnd) {
  POINT p = {0, 0};
  for (Window* w = FindWin(hwnd); w; w = w->parent ? FindWin(w->parent) : nullptr) {
    p.x += w->client.left;
    p.y += w->client.top;
    if (!w->parent) break;
  }
  return p;
}

RECT ScreenRectLocked(HWND hwnd) {
  Window* w = FindWin(hwnd);
  if (!w) return RECT{0, 0, 0, 0};
  // The desktop's size is asked from the display at each call; its stored rectangle is not used.
  if (hwnd == W().desktop) {
    BackendRect m;
    Display().monitorRect(0, &m, nullptr);
    return RECT{0, 0, m.right, m.bottom};
  }
  POINT o = w->parent ? ClientOriginLocked(w->parent) : POINT{0, 0};
  return RECT{w->rect.left + o.x, w->rect.top + o.y, w->rect.right + o.x, w->rect.bottom + o.y};
}

static bool IsOwnedBy(Window* w, HWND owner) {
  // The limit of 64 steps ends the walk even if the owner links form a ring.
  for (int depth = 0; w && w->owner && depth < 64; depth++) {
    if (w->owner == owner) return true;
    w = FindWin(w->owner);
  }
  return false;
}

// Since topmost windows are kept together at the front, this index is also the length of their
// band. PlaceInStack relies on that for its limits.
static size_t FirstNonTopmost(const std::vector<HWND>& list) {
  size_t i = 0;
  while (i < list.size()) {
    Window* w = FindWin(list[i]);
    if (!w || !(w->exStyle & WS_EX_TOPMOST)) break;
    i++;
  }
  return i;
}

// Places a window in its sibling list relative to insertAfter (HWND_TOP, HWND_BOTTOM,
// HWND_TOPMOST, HWND_NOTOPMOST or a sibling). Top-level windows keep the topmost band first and
// their owned windows directly above them. Lock held.
static void PlaceInStack(Window* w, HWND insertAfter) {
  auto& list = SiblingList(w);
  // The window is taken out first so that the positions worked out below are those of the list
  // without it.
  list.erase(std::remove(list.begin(), list.end(), w->hwnd), list.end());
  bool topLevel = w->parent == nullptr;
  if (topLevel) {
    if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST || insertAfter == HWND_BOTTOM) w->exStyle &= ~WS_EX_TOPMOST;
  }
  bool topmost = topLevel && (w->exStyle & WS_EX_TOPMOST);
  // For a normal window and the list [T1, T2, A, B] with T1 and T2 topmost, the band runs from 2
  // to 4: HWND_TOP gives 2, HWND_BOTTOM gives 4, after A gives 3, and after T1 is raised from 1 to
  // 2. A topmost window gets the band 0 to 2.
  size_t bandStart = topmost ? 0 : (topLevel ? FirstNonTopmost(list) : 0);
  size_t bandEnd = topmost ? FirstNonTopmost(list) : list.size();
  size_t pos = bandStart;
  if (insertAfter == HWND_BOTTOM) {
    pos = bandEnd;
  } else if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST) {
    auto it = std::find(list.begin(), list.end(), insertAfter);
    // A sibling that is not in the list leaves the window at the top of its band.
    if (it != list.end()) pos = std::clamp((size_t)(it - list.begin()) + 1, bandStart, bandEnd);
  }
  list.insert(list.begin() + pos, w->hwnd);
  if (!topLevel) return;
  // Owned windows stay above their owner, in their present order.
  std::vector<HWND> owned;
  for (HWND h : list) {
    Window* o = FindWin(h);
    // An owned window that is topmost by itself stays in its band when the owner is a normal
    // window.
    if (o && IsOwnedBy(o, w->hwnd) && (topmost || !(o->exStyle & WS_EX_TOPMOST))) owned.push_back(h);
  }
  if (owned.empty()) return;
  // Owned windows are taken out and put back directly in front of the owner: [W, P1, A, P2], with
  // P1 and P2 owned by W, becomes [P1, P2, W, A]. Under a topmost owner they get the topmost bit
  // as well, or they would split the band with windows that do not carry it.
  for (HWND h : owned) {
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
    if (topmost) FindWin(h)->exStyle |= WS_EX_TOPMOST;
  }
  // The owner has to be found again, as the erasures above shifted its position.
  auto at = std::find(list.begin(), list.end(), w->hwnd);
  list.insert(at, owned.begin(), owned.end());
}

// The procedure is copied under the lock and called after its release, so it may itself make
// window calls or destroy the window. A handle that no longer names a window gives 0.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

static BackendRect ToBackend(const RECT& r) { return BackendRect{r.left, r.top, r.right, r.bottom}; }

// Must be called without W().lock, as it takes the lock and may send a message. For a window of
// the calling thread the frame is repainted before the backend hears of the change.
void NotifyChanged(HWND hwnd, unsigned what) {
  // A window with a frame repaints it through WM_NCPAINT (so that what a window draws over its
  // frame, such as its menu bar, follows); another thread's window is told without waiting.
  if (what & (WCH_SIZED | WCH_SHOWN | WCH_TEXT | WCH_FRAME)) {
    bool framed = false;
    DWORD thread = 0;
    {
      std::lock_guard lk(W().lock);
      if (Window* w = FindWin(hwnd)) {
        // A window counts as framed when its client rectangle differs from its window rectangle on
        // at least one side, whatever its style bits say.
        framed = w->client.left != w->rect.left || w->client.top != w->rect.top || w->client.right != w->rect.right ||
                 w->client.bottom != w->rect.bottom;
        thread = w->threadId;
      }
    }
    if (framed && thread == GetCurrentThreadId()) SendMessage(hwnd, WM_NCPAINT, 1, 0);
    else if (framed) SendNotifyMessage(hwnd, WM_NCPAINT, 1, 0);
  }
  if (what && Display().windowChanged) Display().windowChanged(HandleValue(hwnd), what);
}

void NotifyInvalidated(HWND hwnd, const RECT& clientRect) {
  if (Display().windowInvalidated) {
    BackendRect r = ToBackend(clientRect);
    Display().windowInvalidated(HandleValue(hwnd), &r);
  }
}

// Fills the snapshot under a single hold of the lock, so that its fields agree with each other. It
// returns false, with info untouched, for a handle that names no window here.
bool GetBackendWindowInfo(uint32_t id, BackendWindowInfo* info) {
  std::lock_guard lk(W().lock);
  HWND hwnd = (HWND)(uintptr_t)id;
  Window* w = FindWin(hwnd);
  if (!w || !info) return false;
  RECT wr = ScreenRectLocked(hwnd);
  POINT o = ClientOriginLocked(hwnd);
  info->id = id;
  info->parentId = HandleValue(w->parent);
  info->ownerId = HandleValue(w->owner);
  info->window = ToBackend(wr);
  // The client area is given in screen coordinates: the origin comes from the ancestors, the size
  // from the window's own client rectangle.
  info->client = BackendRect{o.x, o.y, o.x + (w->client.right - w->client.left),
                             o.y + (w->client.bottom - w->client.top)};
  info->style = w->style;
  info->exStyle = w->exStyle;
  info->visible = IsVisibleLocked(hwnd);
  info->active = W().active == hwnd;
  info->surface = w->surface;
  return true;
}

// Asks the window for its client rectangle (WM_NCCALCSIZE) and keeps it.
static void RecalcClient(HWND hwnd) {
  RECT r;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w) return;
    r = w->rect;
  }
  // The procedure may write anything into r, so the rectangle it was asked about is kept for the
  // clamping below.
  RECT outer = r;
  SendMessage(hwnd, WM_NCCALCSIZE, FALSE, (LPARAM)&r);
  std::lock_guard lk(W().lock);
  Window* w = FindWin(hwnd);
  if (!w) return;
  // Each far edge is clamped against the near edge already settled, which keeps the client inside
  // the window and its size from going negative. With outer 0 to 100, an answer of left 120 and
  // right 90 becomes left 100 and right 100, an empty width.
  r.left = std::clamp(r.left, outer.left, outer.right);
  r.right = std::clamp(r.right, r.left, outer.right);
  r.top = std::clamp(r.top, outer.top, outer.bottom);
  r.bottom = std::clamp(r.bottom, r.top, outer.bottom);
  w->client = r;
}

// WS_MINIMIZE wins if both bits are set.
static WPARAM SizeKind(DWORD style) {
  return (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

// WM_SIZE and WM_MOVE as the window stands.
static void SendSizeAndMove(HWND hwnd, bool size, bool move) {
  // Both messages report the state copied here, even if the WM_SIZE handler moves or resizes the
  // window in between.
  RECT c;
  DWORD style;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w) return;
    c = w->client;
    style = w->style;
  }
  if (size) SendMessage(hwnd, WM_SIZE, SizeKind(style), MAKELPARAM(c.right - c.left, c.bottom - c.top));
  if (move) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
}

// ======================================== CREATION

}  // namespace kuv::core

using namespace kuv::core;

// Puts the window into the tables first and then lets its procedure refuse it: 0 from WM_NCCREATE
// or -1 from WM_CREATE destroys it again and gives null. The client rectangle is asked for between
// the two messages, so WM_CREATE already sees the real client area. Showing comes last.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  CurrentQueue();  // a thread with windows has a queue
  HWND hwnd;
  {
    std::lock_guard lk(W().lock);
    WinState& s = W();
    WindowClass* cls = FindClassLocked(className);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // The desktop as parent means the same as no parent, so w->parent stays null for top-level
    // windows.
    HWND realParent = parent == s.desktop ? nullptr : parent;
    if (realParent && !FindWin(realParent)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if ((style & WS_CHILD) && !realParent) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    BackendRect screen;
    Display().monitorRect(0, &screen, nullptr);
    bool overlapped = !(style & (WS_POPUP | WS_CHILD));
    // CW_USEDEFAULT in x decides y too, and in width it decides the height, whatever was passed
    // for those. An overlapped window on a 1920 by 1080 screen becomes 1440 by 810 at 64, 64;
    // popups and children get 0.
    if (x == CW_USEDEFAULT) {
      x = y = overlapped ? 64 : 0;
    }
    if (width == CW_USEDEFAULT) {
      width = overlapped ? (screen.right - screen.left) * 3 / 4 : 0;
      height = overlapped ? (screen.bottom - screen.top) * 3 / 4 : 0;
    }
    auto w = std::make_unique<Window>();
    w->cls = cls;
    // WS_VISIBLE is held back so that the window stays hidden during the creation messages.
    // ShowWindow at the end then sees a hidden window and sends WM_SHOWWINDOW.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = (style & WS_CHILD) ? (exStyle & ~WS_EX_TOPMOST) : exStyle;
    w->parent = (style & WS_CHILD) ? realParent : nullptr;
    // Without WS_CHILD the parent argument names an owner instead. It is raised to its top-level
    // window, so that giving a control as parent makes the window around it the owner.
    w->owner = (style & WS_CHILD) || !realParent ? nullptr : TopLevelOf(realParent);
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    // Until WM_NCCALCSIZE is answered the window counts as having no frame.
    w->client = w->rect;
    w->restore = w->rect;
    w->proc = cls->proc;
    w->instance = instance;
    // The menu argument holds the control id for a child and the menu for other windows;
    // DefaultMinMax and GetDlgCtrlID tell the two apart by the style or the parent.
    w->id = (LONG_PTR)menu;
    w->extra.assign(cls->wndExtra, 0);
    w->threadId = GetCurrentThreadId();
    // Moving the unique_ptr does not move the Window, so raw stays good while the lock is held and
    // the handle was granted.
    Window* raw = w.get();
    hwnd = AllocHandle(s, std::move(w));
    if (!hwnd) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // The owner's topmost bit is inherited before PlaceInStack, which chooses the band by it.
    if (raw->owner) {
      Window* o = FindWin(raw->owner);
      if (o && (o->exStyle & WS_EX_TOPMOST)) raw->exStyle |= WS_EX_TOPMOST;
    }
    PlaceInStack(raw, HWND_TOP);
    // Balanced by the decrement in FreeTreeLocked, so each window leaves the count once.
    cls->windows++;
  }
  // The surface hook and the backend learn of the window before it gets its first message.
  if (SurfaceHooks().windowSized) SurfaceHooks().windowSized(hwnd, std::max(width, 0), std::max(height, 0));
  if (Display().windowCreated) Display().windowCreated(HandleValue(hwnd));

  // Position and size are those after the defaults were filled in, while style is the caller's and
  // still shows WS_VISIBLE.
  CREATESTRUCTA cs = {param, instance, menu, parent, height, width, y, x, (LONG)style, windowName,
                      className, exStyle};
  if (!SendMessage(hwnd, WM_NCCREATE, 0, (LPARAM)&cs)) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RecalcClient(hwnd);
  if (SendMessage(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A handler can destroy the window and still return success, so the handle is tested here and
  // once more after showing.
  if (!IsWindow(hwnd)) return nullptr;
  SendSizeAndMove(hwnd, true, true);
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// ======================================== DESTRUCTION

static void SendDestroyTree(HWND hwnd) {
  // The parent gets WM_DESTROY before its children. The child list is read after the message, so
  // children that the handler destroyed itself are no longer in it.
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w) return;
    children = w->children;
    for (HWND c : children) {
      // With this mark set, a DestroyWindow call on the child from some handler returns at once
      // instead of running a second destruction inside this one.
      if (Window* cw = FindWin(c)) cw->destroying = true;
    }
  }
  for (HWND c : children) SendDestroyTree(c);
}

// Lock held: drops a window and its subtree from every table, collecting the freed handles.
static void FreeTreeLocked(HWND hwnd, std::vector<HWND>& freed) {
  Window* w = FindWin(hwnd);
  if (!w) return;
  // A copy, because each recursive call unlinks its window from w->children.
  std::vector<HWND> children = w->children;
  for (HWND c : children) FreeTreeLocked(c, freed);
  WinState& s = W();
  // Unlinking and the class count need the Window, so both come before FreeSlot deletes it.
  Unlink(w);
  RemoveTimersOfWindow(hwnd);
  for (auto& sl : s.slots) {  // owned windows outlive a silently freed owner as unowned
    if (sl && sl->owner == hwnd) sl->owner = nullptr;
  }
  if (s.focus == hwnd) s.focus = nullptr;
  if (s.active == hwnd) s.active = nullptr;
  if (s.capture == hwnd) s.capture = nullptr;
  w->cls->windows--;
  FreeSlot(hwnd);
  // The handle is collected, not reported here, because the hooks are to run after the caller has
  // released the lock.
  freed.push_back(hwnd);
}

static void NotifyFreed(const std::vector<HWND>& freed) {
  // By now the handles name no window, so a hook can use them as keys for its own data but cannot
  // look anything up through them.
  for (HWND h : freed) {
    if (SurfaceHooks().windowDestroyed) SurfaceHooks().windowDestroyed(h);
    if (Display().windowDestroyed) Display().windowDestroyed(HandleValue(h));
  }
}

// Works from the leaves upward: a window gets WM_NCDESTROY after its children are gone, and is
// freed directly afterwards. Children that a handler adds once the list is copied are freed with
// their parent by FreeTreeLocked, without messages.
static void NcDestroyTree(HWND hwnd) {
  std::vector<HWND> children;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w) return;
    children = w->children;
  }
  for (HWND c : children) NcDestroyTree(c);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  std::vector<HWND> freed;
  {
    std::lock_guard lk(W().lock);
    FreeTreeLocked(hwnd, freed);
  }
  NotifyFreed(freed);
}

// Works for windows of the calling thread; others are refused with ERROR_ACCESS_DENIED. The order
// is fixed: owned windows go first, then the window is hidden, loses activation and focus, and its
// tree gets WM_DESTROY and then WM_NCDESTROY.
BOOL DestroyWindow(HWND hwnd) {
  std::vector<HWND> owned;
  bool visible;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w || hwnd == W().desktop) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A handler may call DestroyWindow again on a window that is already going; that reports
    // success and does nothing.
    if (w->destroying) return TRUE;
    w->destroying = true;
    // Windows know their owner but not what they own, so the whole slot table is searched. An
    // owned window of another thread refuses the call below and loses its owner later, in
    // FreeTreeLocked.
    for (auto& sl : W().slots) {
      if (sl && sl->owner == hwnd && !sl->destroying) owned.push_back(sl->hwnd);
    }
    visible = w->style & WS_VISIBLE;
  }
  for (HWND o : owned) DestroyWindow(o);
  // Hiding while the window is still whole lets its procedure see the position messages and gets
  // the parent repainted where it stood.
  if (visible) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // A window that was already hidden skipped the SetWindowPos above, which drops activation and
  // focus too, so this call is needed as well.
  DropActiveAndFocus(hwnd, true);
  SendDestroyTree(hwnd);
  NcDestroyTree(hwnd);
  return TRUE;
}

namespace kuv::core {

// Called when a thread ends: its windows go without messages, since nothing runs their
// procedures any more.
void FreeWindowsOfThread(DWORD threadId) {
  std::vector<HWND> freed;
  {
    std::lock_guard lk(W().lock);
    std::vector<HWND> doomed;
    for (auto& sl : W().slots) {
      if (sl && sl->threadId == threadId && sl->hwnd != W().desktop) doomed.push_back(sl->hwnd);
    }
    // A child may already have gone with its parent; its handle then finds nothing and the call
    // returns. Children of other threads under such a parent go with it.
    for (HWND h : doomed) FreeTreeLocked(h, freed);
  }
  NotifyFreed(freed);
}

}  // namespace kuv::core

BOOL IsWindow(HWND hwnd) {
  std::lock_guard lk(W().lock);
  return FindWin(hwnd) != nullptr;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  std::lock_guard lk(W().lock);
  return FindWin(parent) && IsDescendant(parent, hwnd);
}

HWND GetDesktopWindow() { return W().desktop; }

// ======================================== POSITION AND STACKING

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  // Works in three stages: the request is put into wp, the window may change it in
  // WM_WINDOWPOSCHANGING, and the result is carried out under the lock while the flags moved to
  // restacked note what really changed. Messages, repainting and notifications follow from those
  // notes.
  WINDOWPOS wp;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w || hwnd == W().desktop) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wp = WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags};
    // Fields the caller asked to ignore are filled with the present values, so that the handler
    // reads real numbers in them.
    if (flags & SWP_NOMOVE) {
      wp.x = w->rect.left;
      wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      wp.cx = w->rect.right - w->rect.left;
      wp.cy = w->rect.bottom - w->rect.top;
    }
  }
  if (!(flags & SWP_NOSENDCHANGING)) SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, (LPARAM)&wp);

  bool moved = false, sized = false, shown = false, hidden = false, restacked = false, topLevel;
  RECT oldRect;
  HWND parent;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // The old rectangle and the parent are copied for the repaint further down, which runs under a
    // later hold of the lock.
    oldRect = w->rect;
    parent = w->parent;
    topLevel = parent == nullptr;
    RECT r = w->rect;
    if (!(wp.flags & SWP_NOMOVE)) {
      // The far edges must be shifted before left and top are overwritten, since the distance is
      // taken from the old ones. Moving 10 to 60 to x = 30 gives right 80 and then left 30, the
      // same width.
      r.right += wp.x - r.left;
      r.bottom += wp.y - r.top;
      r.left = wp.x;
      r.top = wp.y;
    }
    if (!(wp.flags & SWP_NOSIZE)) {
      r.right = r.left + std::max(wp.cx, 0);
      r.bottom = r.top + std::max(wp.cy, 0);
    }
    // The rectangles are compared, not the flags: a call that repeats the present position and
    // size counts as no change.
    moved = r.left != oldRect.left || r.top != oldRect.top;
    sized = (r.right - r.left) != (oldRect.right - oldRect.left) ||
            (r.bottom - r.top) != (oldRect.bottom - oldRect.top);
    if (moved) {
      int dx = r.left - oldRect.left, dy = r.top - oldRect.top;
      // The client area travels with the window, so a plain move does not need a new
      // WM_NCCALCSIZE.
      w->client = RECT{w->client.left + dx, w->client.top + dy, w->client.right + dx, w->client.bottom + dy};
    }
    w->rect = r;
    if (!(wp.flags & SWP_NOZORDER)) {
      auto& list = SiblingList(w);
      // PlaceInStack does not report whether it changed anything, so the list is copied and
      // compared.
      std::vector<HWND> before = list;
      PlaceInStack(w, wp.hwndInsertAfter);
      restacked = before != list;
    }
    if ((wp.flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
      w->style |= WS_VISIBLE;
      shown = true;
    }
    if ((wp.flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
      w->style &= ~WS_VISIBLE;
      hidden = true;
    }
  }
  // Runs before the invalidation and WM_WINDOWPOSCHANGED, so that both find the new client
  // rectangle. It sends a message and therefore must stay outside the lock.
  if (sized || (wp.flags & SWP_FRAMECHANGED)) RecalcClient(hwnd);
  if (sized && SurfaceHooks().windowSized) {
    SurfaceHooks().windowSized(hwnd, wp.cx < 0 ? 0 : wp.cx, wp.cy < 0 ? 0 : wp.cy);
  }
  if (!(wp.flags & SWP_NOREDRAW)) {
    std::lock_guard lk(W().lock);
    if (Window* w = FindWin(hwnd); w && (shown || sized || (wp.flags & SWP_FRAMECHANGED))) {
      InvalidateLocked(w, nullptr, true, shown ? 2 : 1);
    }
    // A child that moves or hides leaves part of its parent to repaint.
    if (Window* p = parent ? FindWin(parent) : nullptr; p && (hidden || moved || sized)) {
      // The old rectangle is already in the parent's client coordinates and can be passed on
      // unchanged.
      InvalidateLocked(p, &oldRect, true, 0);
    }
  }
  // The handler of WM_WINDOWPOSCHANGED thus learns what really happened: a move to the same place
  // arrives with SWP_NOMOVE set.
  if (!moved) wp.flags |= SWP_NOMOVE;
  if (!sized) wp.flags |= SWP_NOSIZE;
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
  NotifyChanged(hwnd, (moved ? WCH_MOVED : 0) | (sized ? WCH_SIZED : 0) | (shown ? WCH_SHOWN : 0) |
                          (hidden ? WCH_HIDDEN : 0) | (restacked ? WCH_ZORDER : 0) |
                          ((flags & SWP_FRAMECHANGED) ? WCH_FRAME : 0));
  if (hidden) DropActiveAndFocus(hwnd, true);
  if (!(flags & SWP_NOACTIVATE) && topLevel && !hidden) {
    std::unique_lock lk(W().lock);
    Window* w = FindWin(hwnd);
    // Activation is skipped for windows that are hidden, refuse it by style or are active already.
    // The answer is read under the lock, and SetActiveWindow is called after its release.
    bool activate = w && (w->style & WS_VISIBLE) && !(w->exStyle & WS_EX_NOACTIVATE) && W().active != hwnd;
    lk.unlock();
    if (activate) SetActiveWindow(hwnd);
  }
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// SWP_NOACTIVATE is not passed, so a visible top-level window is also activated unless its style
// forbids it.
BOOL BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// ======================================== SHOW AND HIDE

namespace kuv::core {

void FrameInsets(DWORD style, DWORD exStyle, bool menu, RECT* insets);

// The maximised placement and tracking limits, as WM_GETMINMAXINFO receives them.
void DefaultMinMax(HWND hwnd, MINMAXINFO* mmi) {
  DWORD style = 0, exStyle = 0;
  bool menu = false;
  {
    std::lock_guard lk(W().lock);
    if (Window* w = FindWin(hwnd)) {
      style = w->style;
      exStyle = w->exStyle;
      // For a window without WS_CHILD, id holds the menu, so a value other than 0 means there is a
      // menu bar to allow for.
      menu = !(style & WS_CHILD) && w->id != 0;
    }
  }
  RECT in;
  FrameInsets(style, exStyle, menu, &in);
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  // WS_CAPTION consists of two bits, and a window with just one of them has no caption; hence the
  // comparison with the full value.
  int caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
  // What remains of the top inset is the border alone. With insets of 8 at the sides and bottom,
  // 31 at the top and a caption of 23 this is 8; a work area of 1920 by 1040 at 0, 0 then gives
  // position -8, -8 and size 1936 by 1056, which puts the caption at y = 0.
  int sideTop = in.top - caption - (menu ? GetSystemMetrics(SM_CYMENU) : 0);
  // The frame's borders lie outside the work area; the caption stays on it.
  *mmi = {};
  mmi->ptMaxPosition = POINT{work.left - in.left, work.top - sideTop};
  mmi->ptMaxSize = POINT{(work.right - work.left) + in.left + in.right,
                         (work.bottom - work.top) + sideTop + in.bottom};
  mmi->ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi->ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
}

}  // namespace kuv::core

// Returns whether the window was visible before, not whether the call worked. Style bits are
// changed first, then SetWindowPos moves or shows the window, and activation comes last; the
// style, visibility and restore rectangle read at the start guide the choices in between.
BOOL ShowWindow(HWND hwnd, int cmdShow) {
  DWORD style;
  bool child;
  RECT restore;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w || hwnd == W().desktop) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    style = w->style;
    child = w->style & WS_CHILD;
    restore = w->restore;
  }
  bool wasVisible = style & WS_VISIBLE;
  if (cmdShow == SW_HIDE) {
    // Hiding a hidden window sends no messages.
    if (!wasVisible) return FALSE;
    SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
  }
  bool activate = !child && cmdShow != SW_SHOWNA && cmdShow != SW_SHOWNOACTIVATE &&
                  cmdShow != SW_SHOWMINNOACTIVE && cmdShow != SW_MINIMIZE;
  auto setState = [&](DWORD add, DWORD remove) {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w) return;
    // The rectangle is saved just when the window leaves its normal state. Going from minimised to
    // maximised therefore keeps the normal rectangle and does not replace it.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE)) && (add & (WS_MINIMIZE | WS_MAXIMIZE))) w->restore = w->rect;
    w->style = (w->style & ~remove) | add;
  };
  if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
  // An already visible window gets 0 here, which lets the cases below skip a SetWindowPos call
  // that would have nothing to do.
  UINT showFlag = wasVisible ? 0 : SWP_SHOWWINDOW;
  switch (cmdShow) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      if (!(style & WS_MINIMIZE)) {
        setState(WS_MINIMIZE, WS_MAXIMIZE);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, showFlag | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Minimising sets the style but leaves the rectangle alone, so no size change is noticed
        // by SetWindowPos and WM_SIZE is sent here.
        SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        if (cmdShow != SW_SHOWMINIMIZED) DropActiveAndFocus(hwnd, true);
      } else if (showFlag) {
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, showFlag | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
    case SW_SHOWMAXIMIZED: {
      MINMAXINFO mmi;
      // The defaults are filled in first so that a window which ignores WM_GETMINMAXINFO still
      // gets a usable placement.
      kuv::core::DefaultMinMax(hwnd, &mmi);
      SendMessage(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
      // Must come before SetWindowPos, or the maximised rectangle would be saved as the one to
      // restore.
      setState(WS_MAXIMIZE, WS_MINIMIZE);
      SetWindowPos(hwnd, nullptr, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y,
                   showFlag | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      if (!(style & WS_MAXIMIZE)) SendSizeAndMove(hwnd, true, false);
      break;
    }
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE:
      if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        // Taking the bits away does not touch w->restore; the copy made on entry is where the
        // window goes back to.
        setState(0, WS_MINIMIZE | WS_MAXIMIZE);
        SetWindowPos(hwnd, nullptr, restore.left, restore.top, restore.right - restore.left,
                     restore.bottom - restore.top, showFlag | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        SendSizeAndMove(hwnd, true, false);
        break;
      }
      [[fallthrough]];
    default:
      // A window that is neither minimised nor maximised and is already visible needs nothing here
      // but the activation below.
      if (showFlag) {
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, showFlag | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
  }
  if (activate) {
    std::unique_lock lk(W().lock);
    Window* w = FindWin(hwnd);
    // SW_SHOWMINIMIZED gets this far with activate set; the WS_MINIMIZE test is what keeps it from
    // being activated.
    bool ok = w && !(w->exStyle & WS_EX_NOACTIVATE) && !(w->style & WS_MINIMIZE);
    lk.unlock();
    if (ok) SetActiveWindow(hwnd);
  }
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard lk(W().lock);
  return IsVisibleLocked(hwnd);
}

BOOL IsIconic(HWND hwnd) {
  std::lock_guard lk(W().lock);
  Window* w = FindWin(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
  std::lock_guard lk(W().lock);
  Window* w = FindWin(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

// ======================================== GEOMETRY QUERIES

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  std::lock_guard lk(W().lock);
  if (!FindWin(hwnd) || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = ScreenRectLocked(hwnd);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  std::lock_guard lk(W().lock);
  Window* w = FindWin(hwnd);
  if (!w || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (hwnd == W().desktop) {
    *rect = ScreenRectLocked(hwnd);
    return TRUE;
  }
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  std::lock_guard lk(W().lock);
  if (!FindWin(hwnd) || !point) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The desktop's client origin is the screen origin by definition, so its stored rectangle is not
  // consulted.
  POINT o = hwnd == W().desktop ? POINT{0, 0} : ClientOriginLocked(hwnd);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  std::lock_guard lk(W().lock);
  if (!FindWin(hwnd) || !point) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  POINT o = hwnd == W().desktop ? POINT{0, 0} : ClientOriginLocked(hwnd);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

// A null handle or the desktop stands for the screen. The return value packs the shift, dx in the
// low word and dy in the high one; it is 0 for an unknown window but also when both origins
// coincide.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  std::lock_guard lk(W().lock);
  WinState& s = W();
  if ((from && !FindWin(from)) || (to && !FindWin(to))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  POINT a = from && from != s.desktop ? ClientOriginLocked(from) : POINT{0, 0};
  POINT b = to && to != s.desktop ? ClientOriginLocked(to) : POINT{0, 0};
  // From an origin at 100, 50 to one at 30, 20 each point moves by 70, 30.
  int dx = a.x - b.x, dy = a.y - b.y;
  // With points null the call still returns the shift.
  for (UINT i = 0; points && i < count; i++) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(dx, dy);
}

namespace kuv::core {

// The deepest visible window under a screen point; disabled children pass the point to their
// parent. Lock held.
HWND WindowFromPointLocked(POINT pt) {
  for (HWND top : W().topLevels) {
    Window* w = FindWin(top);
    // A minimised window keeps its old rectangle, so it has to be skipped by style. The list runs
    // from the top down, so the first window that contains the point covers the others.
    if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE) || !PointIn(w->rect, pt)) continue;
    HWND found = top;
    // Each pass goes down one level, to the highest child under the point, and ends when no child
    // takes it.
    for (bool descended = true; descended;) {
      descended = false;
      // Needs no null test: found was looked up under this same hold of the lock.
      Window* cur = FindWin(found);
      POINT o = ClientOriginLocked(found);
      // Child rectangles are relative to the parent's client area, so the point is converted anew
      // at each level.
      POINT local = {pt.x - o.x, pt.y - o.y};
      RECT clientLocal = {0, 0, cur->client.right - cur->client.left, cur->client.bottom - cur->client.top};
      // A point on the frame belongs to the window itself, even where a child's rectangle reaches
      // beyond the client area.
      if (!PointIn(clientLocal, local)) break;
      for (HWND c : cur->children) {
        Window* cw = FindWin(c);
        if (cw && (cw->style & WS_VISIBLE) && !(cw->style & WS_DISABLED) && PointIn(cw->rect, local)) {
          found = c;
          descended = true;
          break;
        }
      }
    }
    return found;
  }
  return nullptr;
}

}  // namespace kuv::core

HWND WindowFromPoint(POINT point) {
  std::lock_guard lk(W().lock);
  return WindowFromPointLocked(point);
}

// The point is in the parent's client coordinates. This looks one level down and, unlike
// WindowFromPointLocked, also finds hidden and disabled children; a point over no child gives the
// parent, and one outside its client area gives null.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
  std::lock_guard lk(W().lock);
  Window* w = FindWin(parent);
  if (!w) return nullptr;
  RECT clientLocal = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  if (parent != W().desktop && !PointIn(clientLocal, point)) return nullptr;
  const auto& list = parent == W().desktop ? W().topLevels : w->children;
  for (HWND c : list) {
    Window* cw = FindWin(c);
    if (cw && PointIn(cw->rect, point)) return c;
  }
  return parent;
}

// ======================================== LONGS AND TEXT

static LONG_PTR WindowLong(HWND hwnd, int index, const LONG_PTR* set, size_t width, bool* styleChanged,
                           STYLESTRUCT* ss) {
  // Serves reading and writing alike: set is null for a read, and the old value is returned in
  // both cases. The caller holds the lock, and must pass styleChanged and ss when it writes, as
  // the style cases fill them in.
  Window* w = FindWin(hwnd);
  if (!w || hwnd == W().desktop) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index >= 0) {
    // The whole value must fit: index 4 with a width of 8 needs at least 12 extra bytes.
    if ((size_t)index + width > w->extra.size()) {
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
    }
    LONG_PTR old = 0;
    if (width == sizeof(LONG)) {
      LONG v;
      // Copied with memcpy because the index may be any byte offset, so the value need not be
      // aligned.
      memcpy(&v, &w->extra[index], sizeof v);
      old = v;
      if (set) {
        v = (LONG)*set;
        memcpy(&w->extra[index], &v, sizeof v);
      }
    } else {
      memcpy(&old, &w->extra[index], sizeof old);
      if (set) memcpy(&w->extra[index], set, sizeof(LONG_PTR));
    }
    return old;
  }
  LONG_PTR old;
  switch (index) {
    case GWLP_WNDPROC:
      old = (LONG_PTR)w->proc;
      if (set) w->proc = (WNDPROC)*set;
      return old;
    case GWLP_HINSTANCE:
      old = (LONG_PTR)w->instance;
      if (set) w->instance = (HINSTANCE)*set;
      return old;
    case GWLP_HWNDPARENT:
      old = (LONG_PTR)(w->parent ? w->parent : w->owner);
      // For a child the write is ignored; SetParent is the way to change its parent. For a
      // top-level window the value becomes the owner, raised to its own top-level window.
      if (set && !w->parent) w->owner = TopLevelOf((HWND)*set);
      return old;
    case GWLP_ID:
      old = w->id;
      if (set) w->id = *set;
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      if (set) w->userData = *set;
      return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
      // Passing through LONG extends the sign, so a style with WS_POPUP, the highest bit, comes
      // back negative.
      old = (LONG_PTR)(LONG)field;
      if (set) {
        DWORD v = (DWORD)*set;
        // Topmost changes only through SetWindowPos.
        if (index == GWL_EXSTYLE) v = (v & ~WS_EX_TOPMOST) | (field & WS_EX_TOPMOST);
        // Nothing is sent here as the lock is held; SetLong sends WM_STYLECHANGED from these
        // values once it has released it.
        ss->styleOld = field;
        ss->styleNew = v;
        *styleChanged = v != field;
        field = v;
      }
      return old;
    }
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

static LONG_PTR SetLong(HWND hwnd, int index, LONG_PTR value, size_t width) {
  bool styleChanged = false;
  STYLESTRUCT ss = {};
  LONG_PTR old;
  {
    std::lock_guard lk(W().lock);
    // Cleared because 0 can be a genuine old value: after a 0 the caller can tell failure by the
    // last error.
    SetLastError(ERROR_SUCCESS);
    old = WindowLong(hwnd, index, &value, width, &styleChanged, &ss);
  }
  if (styleChanged) {
    SendMessage(hwnd, WM_STYLECHANGED, (WPARAM)index, (LPARAM)&ss);
    NotifyChanged(hwnd, WCH_FRAME);
  }
  return old;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  std::lock_guard lk(W().lock);
  return WindowLong(hwnd, index, nullptr, sizeof(LONG_PTR), nullptr, nullptr);
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  return SetLong(hwnd, index, value, sizeof(LONG_PTR));
}

LONG GetWindowLong(HWND hwnd, int index) {
  std::lock_guard lk(W().lock);
  // Negative indexes ignore the width, so a pointer or procedure is read whole and then cut down
  // to LONG; GetWindowLongPtr returns it uncut.
  return (LONG)WindowLong(hwnd, index, nullptr, sizeof(LONG), nullptr, nullptr);
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) { return (LONG)SetLong(hwnd, index, value, sizeof(LONG)); }

int GetDlgCtrlID(HWND hwnd) {
  std::lock_guard lk(W().lock);
  Window* w = FindWin(hwnd);
  // Without a parent, id may hold a menu, so 0 is returned instead.
  return w && w->parent ? (int)w->id : 0;
}

HWND GetDlgItem(HWND parent, int id) {
  std::lock_guard lk(W().lock);
  Window* w = FindWin(parent);
  if (!w) return nullptr;
  // Looks at direct children from the top of the stack down; with duplicate ids the highest one
  // wins. Finding none gives null without setting an error.
  for (HWND c : w->children) {
    if (Window* cw = FindWin(c); cw && cw->id == id) return c;
  }
  return nullptr;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The text goes through WM_SETTEXT so that a window can keep it in its own way; DefTextMessage
  // stores it otherwise.
  return (BOOL)SendMessage(hwnd, WM_SETTEXT, 0, (LPARAM)(text ? text : ""));
}

// Asks a window of the calling thread with WM_GETTEXT. For another thread's window it reads the
// stored text, so as not to wait for that thread; text which that window keeps elsewhere is then
// not seen.
int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Leaves an empty string behind if the window turns out not to exist.
  buffer[0] = 0;
  DWORD thread;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    thread = w->threadId;
    if (thread != GetCurrentThreadId()) {  // another thread's window: its stored text
      // One place is kept for the terminator: a size of 5 turns "Window" into "Wind" and returns
      // 4.
      int n = std::min((int)w->text.size(), size - 1);
      w->text.copy(buffer, n);
      buffer[n] = 0;
      return n;
    }
  }
  return (int)SendMessage(hwnd, WM_GETTEXT, (WPARAM)size, (LPARAM)buffer);
}

int GetWindowTextLength(HWND hwnd) {
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // The same division as in GetWindowText, so that length and text come from the same source.
    if (w->threadId != GetCurrentThreadId()) return (int)w->text.size();
  }
  return (int)SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0);
}

namespace kuv::core {

// DefWindowProc's side of the window text. Lock not held.
LRESULT DefTextMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::unique_lock lk(W().lock);
  Window* w = FindWin(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_SETTEXT:
      w->text = lParam ? (const char*)lParam : "";
      // NotifyChanged takes the lock and may send WM_NCPAINT, so the lock is released first; w is
      // not used after this.
      lk.unlock();
      NotifyChanged(hwnd, WCH_TEXT);
      return TRUE;
    case WM_GETTEXT: {
      // A size of 0 must stop here, as wParam - 1 below would wrap round to a huge count.
      if (wParam == 0 || !lParam) return 0;
      char* out = (char*)lParam;
      size_t n = std::min(w->text.size(), (size_t)wParam - 1);
      w->text.copy(out, n);
      out[n] = 0;
      return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH:
      return (LRESULT)w->text.size();
  }
  return 0;
}

}  // namespace kuv::core

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  std::lock_guard lk(W().lock);
  Window* w = FindWin(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // FindWin refuses handles of other processes, so the owner can be no process but this one.
  if (processId) *processId = (DWORD)getpid();
  return w->threadId;
}

// ======================================== LOOKUP AND ENUMERATION

HWND GetParent(HWND hwnd) {
  std::lock_guard lk(W().lock);
  Window* w = FindWin(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The style decides, not the links: a child gives its parent, a popup its owner, and an
  // overlapped window null even if it has an owner.
  if (w->style & WS_CHILD) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent) {
  HWND old;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    WinState& s = W();
    if (newParent == s.desktop) newParent = nullptr;
    // A window may not go under itself or one of its descendants, since that would close the
    // parent chain into a ring that the upward walks never leave.
    if (!w || hwnd == s.desktop || (newParent && (!FindWin(newParent) || newParent == hwnd ||
                                                  IsDescendant(hwnd, newParent)))) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    old = w->parent ? w->parent : s.desktop;
    // Must precede the change of w->parent, by which SiblingList finds the list to take the window
    // out of.
    Unlink(w);
    w->parent = newParent;
    if (newParent) {
      w->style = (w->style & ~WS_POPUP) | WS_CHILD;
      w->owner = nullptr;
    } else {
      w->style &= ~WS_CHILD;
    }
    // The rectangle keeps its numbers and is from now on read relative to the new parent, so the
    // window may jump on the screen.
    PlaceInStack(w, HWND_TOP);
  }
  NotifyChanged(hwnd, WCH_MOVED | WCH_ZORDER);
  return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  std::lock_guard lk(W().lock);
  Window* w = FindWin(hwnd);
  if (!w || hwnd == W().desktop) return nullptr;
  switch (flags) {
    case GA_PARENT:
      // Top-level windows store no parent; the desktop is reported for them.
      return w->parent ? w->parent : W().desktop;
    case GA_ROOT:
      return TopLevelOf(hwnd);
    case GA_ROOTOWNER: {
      HWND h = TopLevelOf(hwnd);
      // Climbs from owner to owner, which are top-level windows themselves. The limit ends the
      // climb if the links form a ring.
      for (int depth = 0; depth < 64; depth++) {
        Window* t = FindWin(h);
        if (!t || !t->owner) break;
        h = t->owner;
      }
      return h;
    }
  }
  return nullptr;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  std::lock_guard lk(W().lock);
  WinState& s = W();
  Window* w = FindWin(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The desktop is not in the list it is given here, so GW_HWNDNEXT and GW_HWNDPREV find nothing
  // for it, while the first and last top-level windows can be asked for.
  const auto& siblings = hwnd == s.desktop ? s.topLevels : SiblingList(w);
  auto it = std::find(siblings.begin(), siblings.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST:
      return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST:
      return siblings.empty() ? nullptr : siblings.back();
    // Next means lower in the stacking order and previous means higher.
    case GW_HWNDNEXT:
      return it != siblings.end() && it + 1 != siblings.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV:
      return it != siblings.end() && it != siblings.begin() ? *(it - 1) : nullptr;
    case GW_OWNER:
      return w->owner;
    case GW_CHILD: {
      const auto& kids = hwnd == s.desktop ? s.topLevels : w->children;
      return kids.empty() ? nullptr : kids.front();
    }
    case GW_ENABLEDPOPUP:
      // Takes the highest window owned directly by hwnd that is visible and enabled; windows owned
      // through another are not considered.
      for (HWND h : s.topLevels) {
        Window* o = FindWin(h);
        if (o && o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return h;
      }
      return nullptr;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }

static bool ClassMatches(Window* w, LPCSTR className) {
  if (!className) return true;
  // Values below 0x10000 are class atoms passed in place of a pointer and must not be read as
  // text.
  if ((uintptr_t)className < 0x10000) return w->cls->atom == (ATOM)(uintptr_t)className;
  return strcasecmp(w->cls->name.c_str(), className) == 0;
}

// Searches one sibling list without going into children, and resumes below childAfter. Passing
// each result back as childAfter walks through the matches; a childAfter that is not in the list
// ends the search with null.
HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
  std::lock_guard lk(W().lock);
  WinState& s = W();
  Window* p = parent ? FindWin(parent) : nullptr;
  if (parent && !p) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const auto& list = (!parent || parent == s.desktop) ? s.topLevels : p->children;
  auto it = list.begin();
  if (childAfter) {
    it = std::find(list.begin(), list.end(), childAfter);
    if (it == list.end()) return nullptr;
    ++it;
  }
  for (; it != list.end(); ++it) {
    Window* w = FindWin(*it);
    // A null class or title matches anything; both comparisons ignore case.
    if (w && ClassMatches(w, className) && (!windowName || strcasecmp(w->text.c_str(), windowName) == 0)) return *it;
  }
  return nullptr;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
  return FindWindowEx(nullptr, nullptr, className, windowName);
}

// Works on its own copy of the list and without the lock, so the callback may create and destroy
// windows. Those destroyed meanwhile are skipped, new ones are not visited, and the first 0 from
// the callback stops the walk and makes the result FALSE.
static BOOL EnumList(std::vector<HWND> list, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  for (HWND h : list) {
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> list;
  {
    std::lock_guard lk(W().lock);
    list = W().topLevels;
  }
  return EnumList(std::move(list), proc, lParam);
}

// Adds a window before its own children, so the callback meets parents first. The caller holds the
// lock.
static void CollectDescendants(HWND hwnd, std::vector<HWND>& out) {
  Window* w = FindWin(hwnd);
  if (!w) return;
  for (HWND c : w->children) {
    out.push_back(c);
    CollectDescendants(c, out);
  }
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> list;
  {
    std::lock_guard lk(W().lock);
    // Without a parent the top-level windows are listed together with their descendants. A parent
    // that does not exist gives an empty list, for which EnumList returns TRUE.
    if (!parent || parent == W().desktop) {
      for (HWND t : W().topLevels) {
        list.push_back(t);
        CollectDescendants(t, list);
      }
    } else {
      CollectDescendants(parent, list);
    }
  }
  return EnumList(std::move(list), proc, lParam);
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> list;
  {
    std::lock_guard lk(W().lock);
    for (HWND t : W().topLevels) {
      // A thread without top-level windows also gives TRUE, so the result does not tell whether
      // any window was found.
      if (Window* w = FindWin(t); w && w->threadId == threadId) list.push_back(t);
    }
  }
  return EnumList(std::move(list), proc, lParam);
}

// ======================================== SURFACES

namespace kuv::core {

void* GetWindowSurface(HWND hwnd) {
  std::lock_guard lk(W().lock);
  Window* w = FindWin(hwnd);
  return w ? w->surface : nullptr;
}

BOOL SetWindowSurface(HWND hwnd, void* surface) {
  std::lock_guard lk(W().lock);
  Window* w = FindWin(hwnd);
  if (!w) return FALSE;
  // The former pointer is overwritten, not released; whoever set it has to keep track of it.
  w->surface = surface;
  return TRUE;
}

BOOL GetWindowFrameInsets(HWND hwnd, RECT* insets) {
  std::lock_guard lk(W().lock);
  Window* w = FindWin(hwnd);
  // On failure insets is left as it was. Otherwise each side is the distance between the two
  // rectangles: a window at left 100 whose client starts at 108 has a left inset of 8.
  if (!w || !insets) return FALSE;
  *insets = RECT{w->client.left - w->rect.left, w->client.top - w->rect.top, w->rect.right - w->client.right,
                 w->rect.bottom - w->client.bottom};
  return TRUE;
}

}  // namespace kuv::core
