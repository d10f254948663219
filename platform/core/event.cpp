// Events: auto-reset (binary: a wait takes the one set state) and manual-reset.
#include "core/thread_objects.h"

using namespace kuv::core;

// Keeps each event as a KernelObject whose signalled flag changes under the object lock. SetEvent
// and ResetEvent share SetEventState, which refuses handles of other kinds. Security attributes
// and the name are ignored.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
  auto* event = new KernelObject;
  event->kind = OBJ_EVENT;
  event->manualReset = manualReset != FALSE;
  event->signalled = initialState != FALSE;
  LockObjects();
  HANDLE handle = NewHandle(event);
  UnlockObjects();
  if (handle == nullptr) {
    delete event;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return handle;
}

static BOOL SetEventState(HANDLE handle, bool signalled) {
  LockObjects();
  KernelObject* event = ObjectOfHandle(handle);
  if (event == nullptr || event->kind != OBJ_EVENT) {
    UnlockObjects();
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->signalled = signalled;
  // The flag is set first and the lock still held, so woken waiters find the event signalled.
  if (signalled) WakeWaiters(event);
  UnlockObjects();
  return TRUE;
}

BOOL SetEvent(HANDLE event) { return SetEventState(event, true); }

BOOL ResetEvent(HANDLE event) { return SetEventState(event, false); }
