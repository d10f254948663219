// Message queues: one per thread, created with the thread (or on the thread's first message
// call), holding posted messages, input, incoming sends from other threads and the quit flag.
// Retrieval order: sent messages (served, never returned), posted messages, input, WM_QUIT,
// WM_PAINT, WM_TIMER.
#include <strings.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/core_internal.h"
#include "core/window_internal.h"
#include "ipc/ipc_internal.h"

namespace kuv::core {

static constexpr size_t kMaxPosted = 10000;

uint64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000 + (uint64_t)ts.tv_nsec / 1000000;
}

DWORD TickMs() { return (DWORD)NowMs(); }

// Drops the calling thread's queue when the thread ends (for threads that did not come from
// CreateThread, which drops it itself).
struct QueueGuard {
  DWORD threadId = 0;
  // Runs as the thread ends. A queue that is already dropped does no harm: DestroyThreadQueue
  // returns when it finds none.
  ~QueueGuard() {
    if (threadId) DestroyThreadQueue(threadId);
  }
};
static thread_local QueueGuard tGuard;
static thread_local std::shared_ptr<ThreadQueue> tQueue;

std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId) {
  auto& m = W().queues;
  auto it = m.find(threadId);
  return it == m.end() ? nullptr : it->second;
}

// Finds, adopts or creates the calling thread's queue; lock held. Code that already holds the lock
// must call this rather than CurrentQueue, as the mutex is not recursive. A queue that is no
// longer alive is not reused from the cache, so the lookup runs again.
std::shared_ptr<ThreadQueue> CurrentQueueLocked() {
  if (tQueue && tQueue->alive) return tQueue;
  DWORD id = GetCurrentThreadId();
  auto q = QueueOf(id);
  if (!q) {
    q = std::make_shared<ThreadQueue>();
    q->threadId = id;
    W().queues[id] = q;
  }
  tQueue = q;
  tGuard.threadId = id;
  return q;
}

std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (tQueue && tQueue->alive) return tQueue;
  std::lock_guard lk(W().lock);
  return CurrentQueueLocked();
}

// The counter is what keeps a wake-up from being lost: a change made while Fetch has the lock open
// makes changes differ from seenChanges, and WaitForWork then returns instead of sleeping. Lock
// held.
void WakeQueue(ThreadQueue& q) {
  q.changes++;
  q.wake.notify_all();
}

// The first result stands. After ReplyMessage has answered, the completion that ServeSent makes
// when the procedure returns changes nothing. A null sender, as for notifications and timed-out
// sends, leaves nobody to wake.
static void Complete(SentMessage& s, LRESULT result, bool failed) {
  if (s.done) return;
  s.result = result;
  s.failed = failed;
  s.done = true;
  if (s.sender) s.sender->wake.notify_all();
}

void CreateThreadQueue(DWORD threadId) {
  std::lock_guard lk(W().lock);
  if (!QueueOf(threadId)) {
    auto q = std::make_shared<ThreadQueue>();
    q->threadId = threadId;
    W().queues[threadId] = q;
  }
}

void DestroyThreadQueue(DWORD threadId) {
  {
    std::lock_guard lk(W().lock);
    auto q = QueueOf(threadId);
    if (!q) return;
    q->alive = false;
    for (auto& s : q->sent) Complete(*s, 0, true);  // senders to an ended thread fail
    q->sent.clear();
    q->posted.clear();
    q->input.clear();
    W().queues.erase(threadId);
    auto& t = W().timers;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.threadId == threadId; }), t.end());
    auto& h = W().hooks;
    h.erase(std::remove_if(h.begin(), h.end(), [&](const Hook& x) { return x.threadId == threadId; }), h.end());
  }
  FreeWindowsOfThread(threadId);
}

// Serves the sends waiting for this thread, one after the other. Lock held on entry and exit.
static void ServeSent(std::unique_lock<std::mutex>& lk, ThreadQueue& q) {
  while (!q.sent.empty()) {
    auto s = q.sent.front();
    q.sent.pop_front();
    // Kept as a stack because the procedure may itself serve further sends: back() is the send
    // being answered now, which is the one ReplyMessage and InSendMessageEx act on.
    q.serving.push_back(s);
    lk.unlock();
    LRESULT r = CallProc(s->hwnd, s->msg, s->wParam, s->lParam);
    lk.lock();
    q.serving.pop_back();
    Complete(*s, r, false);
  }
}

bool FilterMatches(HWND filter, UINT filterMin, UINT filterMax, HWND hwnd, UINT msg) {
  // Both limits 0 mean no range. The window filter -1 selects thread messages, which have no
  // window; any other handle also admits its descendants.
  if ((filterMin || filterMax) && (msg < filterMin || msg > filterMax)) return false;
  if (!filter) return true;
  if (filter == (HWND)(LONG_PTR)-1) return hwnd == nullptr;
  return hwnd == filter || IsDescendant(filter, hwnd);
}

static void Remember(ThreadQueue& q, const MSG& m) { q.last = m; }

// One attempt to retrieve a message. Lock held (released while procedures run).
static bool Fetch(std::unique_lock<std::mutex>& lk, ThreadQueue& q, MSG* out, HWND filter, UINT fmin,
                  UINT fmax, bool remove) {
  ServeSent(lk, q);
  // Marked before the queues are searched, so that anything arriving while TakeInputLocked
  // releases the lock still counts as new for WaitForWork.
  q.seenChanges = q.changes;
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (FilterMatches(filter, fmin, fmax, it->hwnd, it->message)) {
      *out = *it;
      if (remove) q.posted.erase(it);
      Remember(q, *out);
      return true;
    }
  }
  if (TakeInputLocked(lk, q, out, filter, fmin, fmax, remove)) return true;
  // Quit waits until no posted message or input matches, and ignores both filters once it is
  // reached; clearing the flag on removal keeps it from being returned again.
  if (q.quit) {
    *out = MSG{nullptr, WM_QUIT, (WPARAM)(intptr_t)q.quitCode, 0, TickMs(), W().cursor};
    if (remove) q.quit = false;
    Remember(q, *out);
    return true;
  }
  if (!fmin && !fmax ? true : (WM_PAINT >= fmin && WM_PAINT <= fmax)) {
    // WM_PAINT is made up on demand and not queued, so there is nothing to remove here whatever
    // the remove flag says.
    if (HWND p = FindPaintWindowLocked(q.threadId, filter)) {
      *out = MSG{p, WM_PAINT, 0, 0, TickMs(), W().cursor};
      Remember(q, *out);
      return true;
    }
  }
  if (TakeTimerLocked(q, out, filter, fmin, fmax, remove)) {
    Remember(q, *out);
    return true;
  }
  return false;
}

// Sleeps until something new arrives for the thread or one of its timers falls due.
static void WaitForWork(std::unique_lock<std::mutex>& lk, ThreadQueue& q, bool timers) {
  // New sends do not raise the change counter, so the sent list is tested on its own.
  if (q.changes != q.seenChanges || !q.sent.empty()) return;
  // Timers are left out when the filter excludes WM_TIMER; a due timer that Fetch cannot return
  // would otherwise cut each wait short and make GetMessage spin.
  uint64_t due = timers ? NextTimerDueLocked(q.threadId) : UINT64_MAX;
  if (due == UINT64_MAX) {
    q.wake.wait(lk);
    return;
  }
  uint64_t now = NowMs();
  if (due > now) q.wake.wait_for(lk, std::chrono::milliseconds(due - now));
}

static bool TimersInRange(UINT fmin, UINT fmax) { return (!fmin && !fmax) || (WM_TIMER >= fmin && WM_TIMER <= fmax); }

// Posts into a queue. Lock held.
static bool PostLocked(ThreadQueue& q, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (q.posted.size() >= kMaxPosted) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  q.posted.push_back(MSG{hwnd, msg, wParam, lParam, TickMs(), W().cursor});
  WakeQueue(q);
  return true;
}

// A send to a window of another thread; waits for the reply while serving sends addressed to
// this thread, so two threads sending to each other do not deadlock.
static bool SendAcross(HWND hwnd, DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                       UINT timeoutMs, bool timed, LRESULT* result) {
  std::unique_lock lk(W().lock);
  auto self = CurrentQueueLocked();
  auto target = QueueOf(threadId);
  if (!target || !target->alive) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  auto s = std::make_shared<SentMessage>();
  s->hwnd = hwnd;
  s->msg = msg;
  s->wParam = wParam;
  s->lParam = lParam;
  s->sender = self;
  target->sent.push_back(s);
  target->wake.notify_all();
  // One fixed deadline for the whole wait, so serving other sends in between does not restart the
  // timeout.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!s->done) {
    // With SMTO_BLOCK the thread serves no sends while it waits, so two threads sending to each
    // other that way can both wait until the timeout.
    if (!(flags & SMTO_BLOCK) && !self->sent.empty()) {
      ServeSent(lk, *self);
      continue;
    }
    if (!timed) {
      self->wake.wait(lk);
    } else if (self->wake.wait_until(lk, deadline) == std::cv_status::timeout && !s->done) {
      // If the target has not begun the send, taking it off the list means it will not run. If it
      // has begun, the procedure carries on and only its reply is lost. A reply that arrives
      // together with the timeout still counts, hence the test of done.
      auto& pending = target->sent;
      pending.erase(std::remove(pending.begin(), pending.end(), s), pending.end());
      s->sender = nullptr;  // a late reply goes nowhere
      SetLastError(ERROR_TIMEOUT);
      return false;
    }
  }
  if (s->failed) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (result) *result = s->result;
  return true;
}

// A copy, because PostMessage and SendMessage take the lock for each window and procedures may
// create or destroy windows during the loop.
static std::vector<HWND> TopLevelSnapshot() {
  std::lock_guard lk(W().lock);
  return W().topLevels;
}

}  // namespace kuv::core

using namespace kuv::core;

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessage(GetCurrentThreadId(), msg, wParam, lParam);
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : TopLevelSnapshot()) PostMessage(h, msg, wParam, lParam);
    return TRUE;
  }
  std::lock_guard lk(W().lock);
  Window* w = FindWin(hwnd);
  auto q = w ? QueueOf(w->threadId) : nullptr;
  if (!w || !q || hwnd == W().desktop) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return PostLocked(*q, hwnd, msg, wParam, lParam);
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::lock_guard lk(W().lock);
  auto q = threadId == GetCurrentThreadId() ? CurrentQueueLocked() : QueueOf(threadId);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return PostLocked(*q, nullptr, msg, wParam, lParam);
}

static bool Route(HWND hwnd, DWORD* threadId) {
  std::lock_guard lk(W().lock);
  Window* w = FindWin(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  *threadId = w->threadId;
  return true;
}

// A registered message to a window that another process owns goes over that process's socket.
static bool ForeignRegistered(HWND hwnd, UINT msg) {
  // Ids outside the registered range are left to Route, which fails for a handle unknown here. A
  // handle carries a prefix that stands for its process; it is compared below with that of this
  // process's desktop window.
  if (msg < 0xC000 || msg > 0xFFFF || hwnd == HWND_BROADCAST) return false;
  uint32_t prefix = kuv::ipc::PrefixOfHandle(hwnd);
  std::lock_guard lk(W().lock);
  return prefix != 0 && !FindWin(hwnd) && prefix != kuv::ipc::PrefixOfHandle(W().desktop);
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : TopLevelSnapshot()) SendMessage(h, msg, wParam, lParam);
    return 0;
  }
  DWORD thread;
  if (ForeignRegistered(hwnd, msg)) {
    LRESULT r = 0;
    return kuv::ipc::SendToProcess(hwnd, msg, wParam, lParam, IPC_SEND_TIMEOUT_MS, &r) ? r : 0;
  }
  if (!Route(hwnd, &thread)) return 0;
  // A window of this thread, or one with thread id 0, is called directly; queuing to oneself would
  // wait for a reply only this thread could give.
  if (thread == GetCurrentThreadId() || thread == 0) return CallProc(hwnd, msg, wParam, lParam);
  LRESULT r = 0;
  SendAcross(hwnd, thread, msg, wParam, lParam, SMTO_NORMAL, 0, false, &r);
  return r;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           DWORD_PTR* result) {
  DWORD thread;
  LRESULT r = 0;
  if (ForeignRegistered(hwnd, msg)) {
    if (!kuv::ipc::SendToProcess(hwnd, msg, wParam, lParam, timeoutMs, &r)) return 0;
    if (result) *result = (DWORD_PTR)r;
    return 1;
  }
  if (!Route(hwnd, &thread)) return 0;
  if (thread == GetCurrentThreadId() || thread == 0) {
    // A direct call is not bounded by the timeout.
    r = CallProc(hwnd, msg, wParam, lParam);
  } else if (!SendAcross(hwnd, thread, msg, wParam, lParam, flags, timeoutMs, true, &r)) {
    return 0;
  }
  if (result) *result = (DWORD_PTR)r;
  return 1;
}

BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD thread;
  if (!Route(hwnd, &thread)) return FALSE;
  if (thread == GetCurrentThreadId() || thread == 0) {
    CallProc(hwnd, msg, wParam, lParam);
    return TRUE;
  }
  std::lock_guard lk(W().lock);
  auto target = QueueOf(thread);
  if (!target) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The entry has notify set and no sender: the caller does not wait, Complete wakes nobody and
  // ReplyMessage refuses to answer it.
  auto s = std::make_shared<SentMessage>();
  *s = SentMessage{hwnd, msg, wParam, lParam, 0, false, false, true, nullptr};
  target->sent.push_back(s);
  target->wake.notify_all();
  return TRUE;
}

BOOL ReplyMessage(LRESULT result) {
  std::lock_guard lk(W().lock);
  auto q = CurrentQueueLocked();
  if (q->serving.empty() || q->serving.back()->done || q->serving.back()->notify) return FALSE;
  // Frees the sender while the procedure is still running; what the procedure returns later is
  // ignored.
  Complete(*q->serving.back(), result, false);
  return TRUE;
}

BOOL InSendMessage() {
  std::lock_guard lk(W().lock);
  return !CurrentQueueLocked()->serving.empty();
}

DWORD InSendMessageEx(LPVOID) {
  std::lock_guard lk(W().lock);
  auto q = CurrentQueueLocked();
  if (q->serving.empty()) return ISMEX_NOSEND;
  auto& s = *q->serving.back();
  return (s.notify ? ISMEX_NOTIFY : ISMEX_SEND) | (s.done && !s.notify ? ISMEX_REPLIED : 0);
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // Errors give -1, which a plain test for non-zero takes as a message; only WM_QUIT gives 0.
    return -1;
  }
  auto q = CurrentQueue();
  std::unique_lock lk(W().lock);
  if (hwnd && hwnd != (HWND)(LONG_PTR)-1 && !FindWin(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  while (!Fetch(lk, *q, msg, hwnd, filterMin, filterMax, true)) {
    WaitForWork(lk, *q, TimersInRange(filterMin, filterMax));
  }
  return msg->message == WM_QUIT ? 0 : 1;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  auto q = CurrentQueue();
  std::unique_lock lk(W().lock);
  if (hwnd && hwnd != (HWND)(LONG_PTR)-1 && !FindWin(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  MSG local;
  return Fetch(lk, *q, msg ? msg : &local, hwnd, filterMin, filterMax, removeFlags & PM_REMOVE) ? TRUE : FALSE;
}

BOOL WaitMessage() {
  auto q = CurrentQueue();
  std::unique_lock lk(W().lock);
  for (;;) {
    ServeSent(lk, *q);
    if (q->changes != q->seenChanges) {
      // Marks everything so far as seen, so a message that stays in the queue does not end the
      // next call. After a PeekMessage that left a message in place, WaitMessage sleeps until
      // something newer arrives or a timer falls due.
      q->seenChanges = q->changes;
      return TRUE;
    }
    if (NextTimerDueLocked(q->threadId) <= NowMs()) return TRUE;
    WaitForWork(lk, *q, true);
  }
}

void PostQuitMessage(int exitCode) {
  std::lock_guard lk(W().lock);
  auto q = CurrentQueueLocked();
  // A flag rather than a queued message, so messages posted earlier or later are still delivered
  // before WM_QUIT. A second call before retrieval only replaces the exit code.
  q->quit = true;
  q->quitCode = exitCode;
  WakeQueue(*q);
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    TIMERPROC proc = (TIMERPROC)msg->lParam;
    {
      std::lock_guard lk(W().lock);
      // lParam is whatever the poster put there, so the procedure is called only if
      // TimerProcValidLocked accepts it for this window and id. The lock is released before the
      // call.
      if (!TimerProcValidLocked(msg->hwnd, (UINT_PTR)msg->wParam, proc)) return 0;
    }
    proc(msg->hwnd, WM_TIMER, (UINT_PTR)msg->wParam, TickMs());
    return 0;
  }
  if (!msg->hwnd) return 0;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(msg->hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (w->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
      return 0;
    }
  }
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LONG GetMessageTime() {
  std::lock_guard lk(W().lock);
  return (LONG)CurrentQueueLocked()->last.time;
}

DWORD GetMessagePos() {
  std::lock_guard lk(W().lock);
  POINT p = CurrentQueueLocked()->last.pt;
  // Packs x in the low and y in the high word: (100, 200) gives 0x00C80064. Each half keeps 16
  // bits, so read them as signed to get negative coordinates back.
  return (DWORD)MAKELONG(p.x, p.y);
}

LPARAM GetMessageExtraInfo() {
  std::lock_guard lk(W().lock);
  return (LPARAM)CurrentQueueLocked()->lastExtra;
}

bool kuv::core::RegisteredMessageName(UINT id, char* name, size_t size) {
  std::lock_guard lk(W().lock);
  for (auto& [n, v] : W().registeredMessages) {
    if (v != id) continue;
    // The terminating zero needs room too: a name of 7 characters fits a buffer of 8, not one of
    // 7.
    if (n.size() >= size) return false;
    memcpy(name, n.c_str(), n.size() + 1);
    return true;
  }
  return false;
}

int KuvRegisteredMessageCount() {
  std::lock_guard lk(W().lock);
  return (int)W().registeredMessages.size();
}

UINT kuv::core::RegisteredMessageId(const char* name) {
  std::lock_guard lk(W().lock);
  for (auto& [n, v] : W().registeredMessages)
    if (strcasecmp(n.c_str(), name) == 0) return v;
  return 0;
}

void kuv::core::ServeSentMessages() {
  std::unique_lock lk(W().lock);
  auto q = CurrentQueueLocked();
  ServeSent(lk, *q);
}

// Registered messages take ids from 0xC000 to 0xFFFF. The id comes from a hash of the name, so
// that processes registering the same name agree on its id unless two names collide.
UINT RegisterWindowMessage(LPCSTR name) {
  if (!name || !name[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lk(W().lock);
  auto& reg = W().registeredMessages;
  for (auto& [n, id] : reg) {
    if (strcasecmp(n.c_str(), name) == 0) return id;
  }
  // A full id range must be refused here, because the search for a free id below would never end.
  if (reg.size() >= 0x4000) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  uint32_t h = 2166136261u;
  for (const char* p = name; *p; p++) {
    char c = *p;
    // Names compare without regard to case, so the hash folds A to Z as well; otherwise two
    // processes spelling a name differently would get different ids.
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    h = (h ^ (uint8_t)c) * 16777619u;
  }
  // h % 0x4000 lies in 0 to 0x3FFF, which gives 0xC000 to 0xFFFF. A taken id moves on to the next,
  // wrapping from 0xFFFF to 0xC000.
  UINT id = 0xC000 + (h % 0x4000);
  auto taken = [&](UINT v) {
    return std::any_of(reg.begin(), reg.end(), [&](auto& e) { return e.second == v; });
  };
  while (taken(id)) id = id == 0xFFFF ? 0xC000 : id + 1;
  reg.push_back({name, id});
  return id;
}
