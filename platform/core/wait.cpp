// Waits on events and threads, and the sleeps. Each of these calls is a loop check: a thread
// that another thread has suspended parks here first.
#include <errno.h>
#include <sched.h>

#include "core/thread_objects.h"

using namespace kuv::core;

namespace {

// Blocks the calling thread until kernel objects are signalled or a deadline passes, and provides
// the plain sleeps. WaitForMultipleObjects turns handles into objects, then repeats TakeSignalled
// and WaitForWake; before it first blocks it links one node per object, which is how the object's
// waiter list leads to this thread. The nodes lie on the waiter's stack, so they must be unlinked
// before it returns.
constexpr DWORD kNothingSignalled = 0xfffffffe;

// Takes what the wait asks for if it is there now: the lowest signalled object (any) or all of
// them at once (all). A taken auto-reset event is cleared.
DWORD TakeSignalled(KernelObject* const* objects, DWORD count, bool waitAll) {
  if (!waitAll) {
    for (DWORD i = 0; i < count; ++i) {
      if (!objects[i]->signalled) continue;
      if (!objects[i]->manualReset) objects[i]->signalled = false;
      return WAIT_OBJECT_0 + i;
    }
    return kNothingSignalled;
  }
  // Two passes: no event is cleared until all are found signalled, so a wait that cannot be met
  // yet consumes nothing.
  for (DWORD i = 0; i < count; ++i) {
    if (!objects[i]->signalled) return kNothingSignalled;
  }
  for (DWORD i = 0; i < count; ++i) {
    if (!objects[i]->manualReset) objects[i]->signalled = false;
  }
  return WAIT_OBJECT_0;
}

void LinkWaiter(KernelObject* object, WaitNode* node, ThreadRecord* self) {
  node->waiter = self;
  node->prev = nullptr;
  node->next = object->waiters;
  if (object->waiters != nullptr) object->waiters->prev = node;
  object->waiters = node;
  // The reference keeps the object alive while it is linked, even if its handle is closed
  // meanwhile; UnlinkWaiter gives it back.
  ++object->refs;
}

void UnlinkWaiter(KernelObject* object, WaitNode* node) {
  if (node->prev != nullptr) node->prev->next = node->next;
  else object->waiters = node->next;
  if (node->next != nullptr) node->next->prev = node->prev;
  ReleaseObject(object);
}

void SleepUntil(const timespec& deadline) {
  // The deadline is absolute, so going on after a signal does not lengthen the sleep.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                             DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  ThreadRecord* self = CurrentThreadRecord();
  HonourSuspension();
  timespec deadline{};
  // Fixed once, before the loop, so that wakes which satisfy nothing do not extend the timeout.
  if (milliseconds != INFINITE) deadline = DeadlineAfter(milliseconds);

  KernelObject* objects[MAXIMUM_WAIT_OBJECTS];
  LockObjects();
  for (DWORD i = 0; i < count; ++i) {
    objects[i] = handles[i] == GetCurrentThread() ? self : ObjectOfHandle(handles[i]);
    if (objects[i] == nullptr) {
      UnlockObjects();
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // With waitAll the same object may not appear twice; a wait for any accepts duplicates.
    for (DWORD j = 0; waitAll && j < i; ++j) {
      if (objects[j] == objects[i]) {
        UnlockObjects();
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
      }
    }
  }

  WaitNode nodes[MAXIMUM_WAIT_OBJECTS];
  bool linked = false;
  DWORD result;
  for (;;) {
    result = TakeSignalled(objects, count, waitAll != FALSE);
    if (result != kNothingSignalled) break;
    if (milliseconds == 0) {
      result = WAIT_TIMEOUT;
      break;
    }
    if (!linked) {
      for (DWORD i = 0; i < count; ++i) LinkWaiter(objects[i], &nodes[i], self);
      linked = true;
    }
    if (!WaitForWake(self, milliseconds == INFINITE ? nullptr : &deadline)) {
      // One last look after the timeout, so that an object signalled just as the wait ended still
      // counts.
      result = TakeSignalled(objects, count, waitAll != FALSE);
      if (result == kNothingSignalled) result = WAIT_TIMEOUT;
      break;
    }
  }
  if (linked) {
    for (DWORD i = 0; i < count; ++i) UnlinkWaiter(objects[i], &nodes[i]);
  }
  UnlockObjects();
  return result;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

void Sleep(DWORD milliseconds) {
  HonourSuspension();
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) SleepUntil(DeadlineAfter(3600 * 1000));
  }
  SleepUntil(DeadlineAfter(milliseconds));
  // The thread may have been suspended while it slept, so it parks again before going on.
  HonourSuspension();
}

DWORD SleepEx(DWORD milliseconds, BOOL) {
  Sleep(milliseconds);
  return 0;
}

BOOL SwitchToThread() {
  HonourSuspension();
  sched_yield();
  return TRUE;
}
