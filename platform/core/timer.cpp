// Timers: WM_TIMER is synthesized when a timer of the thread is due and nothing else waits, so
// at most one is pending per timer; taking it starts the next period.
#include <algorithm>

#include "core/window_internal.h"

namespace kuv::core {

// Keeps the timers in one list in the shared window state and works out from their due times when
// WM_TIMER is to be made. SetTimer adds or restarts an entry and wakes the queue of the thread it
// belongs to; NextTimerDueLocked gives the earliest due time of a thread, and TakeTimerLocked
// turns its longest overdue entry into a message. The functions above SetTimer take no lock
// themselves, so their caller holds W().lock.
void RemoveTimersOfWindow(HWND hwnd) {
  auto& t = W().timers;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }), t.end());
}

// UINT64_MAX means the thread has no timer. A due time already past is returned as it stands, so a
// caller that subtracts the present time must allow for that.
uint64_t NextTimerDueLocked(DWORD threadId) {
  uint64_t due = UINT64_MAX;
  for (const Timer& t : W().timers) {
    if (t.threadId == threadId) due = std::min(due, t.due);
  }
  return due;
}

bool TakeTimerLocked(ThreadQueue& q, MSG* out, HWND filter, UINT fmin, UINT fmax, bool remove) {
  if (!FilterMatches(nullptr, fmin, fmax, nullptr, WM_TIMER)) return false;
  uint64_t now = NowMs();
  Timer* best = nullptr;
  for (Timer& t : W().timers) {
    if (t.threadId == q.threadId && t.due <= now && FilterMatches(filter, 0, 0, t.hwnd, WM_TIMER) &&
        (!best || t.due < best->due)) {
      best = &t;
    }
  }
  if (!best) return false;
  *out = MSG{best->hwnd, WM_TIMER, best->id, (LPARAM)best->proc, (DWORD)now, W().cursor};
  // The next period counts from now, not from the old due time: elapse 100, due at 1000 and taken
  // at 1250 gives 1350, so missed periods are not made up.
  if (remove) best->due = now + best->elapse;
  return true;
}

bool TimerProcValidLocked(HWND hwnd, UINT_PTR id, TIMERPROC proc) {
  return std::any_of(W().timers.begin(), W().timers.end(),
                     [&](const Timer& t) { return t.hwnd == hwnd && t.id == id && t.proc == proc; });
}

}  // namespace kuv::core

using namespace kuv::core;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  elapseMs = std::clamp<UINT>(elapseMs, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  std::lock_guard lk(W().lock);
  WinState& s = W();
  DWORD thread;
  if (hwnd) {
    Window* w = FindWin(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    thread = w->threadId;
  } else {
    thread = CurrentQueueLocked()->threadId;
  }
  auto q = QueueOf(thread);
  if (!q) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  uint64_t due = NowMs() + elapseMs;
  for (Timer& t : s.timers) {
    // Thread timers share a null hwnd, so the thread must match as well; otherwise one thread
    // could restart another's timer.
    if (t.hwnd == hwnd && t.id == id && (hwnd || t.threadId == thread)) {
      t.elapse = elapseMs;
      t.due = due;
      t.proc = proc;
      WakeQueue(*q);
      return hwnd ? (id ? id : 1) : id;
    }
  }
  if (!hwnd) {  // a new thread timer gets an id of its own
    id = s.nextThreadTimerId++;
    // 0 is skipped on wraparound because SetTimer returns 0 for failure.
    if (s.nextThreadTimerId == 0) s.nextThreadTimerId = 1;
  }
  s.timers.push_back(Timer{hwnd, id, elapseMs, due, proc, thread});
  WakeQueue(*q);
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard lk(W().lock);
  auto& t = W().timers;
  auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
  if (it == t.end()) {
    SetLastError(hwnd && !FindWin(hwnd) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t.erase(it);
  return TRUE;
}
