// Shared state of the window core: windows, classes, thread queues, timers and hooks.
// One process-wide lock guards all of it; window procedures, hooks and backend notifications
// are always called with the lock released.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32.h"

namespace kuv::core {

struct WindowClass {
  ATOM atom;                   // 0xC000 + index
  std::string name;            // compared without case
  UINT style;                  // CS_ flags
  WNDPROC proc;
  int wndExtra;                // bytes of extra data per window
  HINSTANCE instance;
  HICON icon;
  HICON iconSmall;
  HCURSOR cursor;
  HBRUSH background;
  LPCSTR menuName;             // as given (a name kept in menuNameText, or an integer id)
  std::string menuNameText;
  std::vector<BYTE> extra;     // class extra bytes
  int windows;                 // live windows of the class
};

struct Window {
  HWND hwnd;
  WindowClass* cls;
  DWORD style;
  DWORD exStyle;
  HWND parent;                 // parent of a child window; NULL for top-level windows
  HWND owner;                  // owner of a top-level window
  RECT rect;                   // window rectangle in the parent's client coordinates (screen for top-level)
  RECT client;                 // client rectangle, same coordinates
  RECT restore;                // rectangle before maximising or minimising
  std::string text;
  WNDPROC proc;
  HINSTANCE instance;
  LONG_PTR id;                 // child id, or the menu of a top-level window
  LONG_PTR userData;
  std::vector<BYTE> extra;     // window extra bytes
  DWORD threadId;              // thread that created the window and runs its procedure
  std::vector<HWND> children;  // child windows, top of the stacking order first
  bool hasUpdate;              // an update rectangle is pending
  bool erase;                  // the background must be erased before painting
  RECT update;                 // bounding box of the invalid area, client coordinates
  bool destroying;             // DestroyWindow has begun
  void* surface;               // attached by the drawing layer
  bool touchRegistered;        // RegisterTouchWindow: touches over it arrive as WM_TOUCH
};

struct SentMessage;

struct InputEvent {
  HWND hwnd;                   // target chosen when the input arrived
  UINT message;                // raw message: WM_MOUSEMOVE.., WM_KEYDOWN / WM_KEYUP
  POINT pt;                    // cursor position, screen
  DWORD time;
  int wheel;                   // wheel delta
  UINT vk;                     // virtual key of key input
  LPARAM keyFlags;             // lParam of key input
  ULONG_PTR extraInfo;
  bool captured;               // target is the capture window
  bool cooked;                 // msg and hit hold the message as the window receives it
  MSG msg;
  UINT hit;
};

struct ThreadQueue {
  DWORD threadId;
  bool alive = true;
  std::deque<MSG> posted;
  std::deque<InputEvent> input;
  std::deque<std::shared_ptr<SentMessage>> sent;   // sends from other threads, waiting
  std::vector<std::shared_ptr<SentMessage>> serving;  // sends being handled, innermost last
  bool quit = false;
  int quitCode = 0;
  uint32_t changes = 0;        // counts arrivals, so WaitMessage can tell new from seen
  uint32_t seenChanges = 0;
  std::condition_variable wake;
  MSG last = {};               // the message last retrieved (time, position)
  ULONG_PTR lastExtra = 0;
};

struct SentMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;           // the receiver replied (or failed)
  bool failed = false;
  bool notify = false;         // SendNotifyMessage: nobody waits
  std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  uint64_t due;                // monotonic ms
  TIMERPROC proc;
  DWORD threadId;
};

struct Hook {
  HHOOK handle;
  int type;                    // WH_KEYBOARD or WH_MOUSE
  HOOKPROC proc;
  DWORD threadId;              // 0: every thread
};

struct WinState {
  std::mutex lock;
  std::vector<std::unique_ptr<Window>> slots;     // indexed by the slot bits of a handle
  std::vector<uint32_t> generations;
  uint32_t nextSlot = 1;
  std::vector<std::unique_ptr<WindowClass>> classes;
  std::vector<HWND> topLevels;                    // stacking order, top first (topmost band first)
  std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  std::vector<Timer> timers;
  UINT_PTR nextThreadTimerId = 1;
  std::vector<Hook> hooks;                        // newest first
  uintptr_t nextHook = 1;
  std::vector<std::pair<std::string, UINT>> registeredMessages;
  HWND desktop = nullptr;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  bool appActive = true;
  POINT cursor = {};
  bool clipped = false;
  RECT clip = {};
  UINT doubleClickTime = 500;
};

WinState& W();

// ---- Lock held ----
Window* FindWin(HWND hwnd);                    // null for a stale or foreign value
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId);
std::shared_ptr<ThreadQueue> CurrentQueueLocked();
void WakeQueue(ThreadQueue& q);
HWND TopLevelOf(HWND hwnd);
bool IsVisibleLocked(HWND hwnd);
bool IsDescendant(HWND ancestor, HWND hwnd);
POINT ClientOriginLocked(HWND hwnd);           // screen position of the client area's corner
RECT ScreenRectLocked(HWND hwnd);              // window rectangle, screen coordinates
HWND WindowFromPointLocked(POINT pt);
// children: 0 the window alone, 1 also its children unless it clips them, 2 all children.
bool InvalidateLocked(Window* w, const RECT* clientRect, bool erase, int children);
void RemoveTimersOfWindow(HWND hwnd);
std::shared_ptr<ThreadQueue> CurrentQueue();   // takes the lock itself

// ---- Lock not held ----
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void ActivateOnShow(HWND hwnd);
void DropActiveAndFocus(HWND hwnd, bool activateNext);
void NotifyChanged(HWND hwnd, unsigned what);
void NotifyInvalidated(HWND hwnd, const RECT& clientRect);
void FrameInsets(DWORD style, DWORD exStyle, bool menu, RECT* insets);
uint64_t NowMs();
DWORD TickMs();
void MoveLoop(HWND hwnd, POINT start);

// The surface hooks (never null; an empty set when none are installed).
struct WindowSurfaceHooks;
const WindowSurfaceHooks& SurfaceHooks();

inline bool PointIn(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
inline bool RectEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
inline uint32_t HandleValue(HWND hwnd) { return (uint32_t)(uintptr_t)hwnd; }

}  // namespace kuv::core

namespace kuv::core {

// Message retrieval pieces (lock held unless said otherwise).
bool FilterMatches(HWND filter, UINT filterMin, UINT filterMax, HWND hwnd, UINT msg);
// Input of the queue, cooked into its final message; may release the lock while it calls
// window procedures and hooks. Returns true with *out filled when one matched.
bool TakeInputLocked(std::unique_lock<std::mutex>& lk, ThreadQueue& q, MSG* out, HWND filter,
                     UINT filterMin, UINT filterMax, bool remove);
HWND FindPaintWindowLocked(DWORD threadId, HWND filter);
bool TakeTimerLocked(ThreadQueue& q, MSG* out, HWND filter, UINT filterMin, UINT filterMax, bool remove);
uint64_t NextTimerDueLocked(DWORD threadId);
bool TimerProcValidLocked(HWND hwnd, UINT_PTR id, TIMERPROC proc);
void FreeWindowsOfThread(DWORD threadId);
HWND ActivateWindowHow(HWND hwnd, WORD how);
void DefaultMinMax(HWND hwnd, MINMAXINFO* mmi);
LRESULT DefTextMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace kuv::core
