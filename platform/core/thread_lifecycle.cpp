// Threads: creation (suspended or running), suspension and resumption, thread ids and exit
// codes. Every thread the layer meets gets a record: those made by CreateThread at creation,
// others (the main thread, threads started elsewhere) on their first call that needs one.
#include <unistd.h>

#include "core/core_internal.h"
#include "core/thread_objects.h"

namespace kuv::core {

namespace {

// Ties each thread to one reference-counted record, reached through tSelf on the thread itself and
// through a handle from elsewhere. CreateThread makes record, handle and queue before starting
// ThreadMain, which registers the thread, waits at the start gate, runs the routine and passes its
// result to EndThread. Threads from elsewhere get a record in CurrentThreadRecord, and a
// thread-local destructor ends it. Suspension is cooperative: SuspendThread raises a count, and
// the target parks when it next checks. Counts, list links and exit codes change under the object
// lock.
std::atomic<DWORD> gNextThreadId{4};
ThreadRecord* gLiveThreads = nullptr;  // lock

thread_local ThreadRecord* tSelf = nullptr;

// Lock held. New records go to the front, so linking takes constant time.
void LinkLiveThread(ThreadRecord* record) {
  record->livePrev = nullptr;
  record->liveNext = gLiveThreads;
  if (gLiveThreads != nullptr) gLiveThreads->livePrev = record;
  gLiveThreads = record;
}

void UnlinkLiveThread(ThreadRecord* record) {
  if (record->livePrev != nullptr) record->livePrev->liveNext = record->liveNext;
  else gLiveThreads = record->liveNext;
  if (record->liveNext != nullptr) record->liveNext->livePrev = record->livePrev;
  record->liveNext = record->livePrev = nullptr;
}

// The end of a thread: its queue goes, its handle becomes signalled.
void EndThread(ThreadRecord* self, DWORD exitCode) {
  // The queue goes before the handle is signalled, so whoever sees the thread as ended also finds
  // its queue gone.
  DestroyThreadQueue(self->id);
  LockObjects();
  UnlinkLiveThread(self);
  self->running = false;
  self->exitCode = exitCode;
  self->signalled = true;
  WakeWaiters(self);
  // May free the record, so unlinking and waking come first and nothing touches self afterwards.
  ReleaseObject(self);  // the running thread's reference
  UnlockObjects();
  tSelf = nullptr;
}

// Ends the record of a thread the layer did not create, when that thread ends.
struct ForeignThreadEnd {
  ThreadRecord* record = nullptr;
  ~ForeignThreadEnd() {
    if (record != nullptr) EndThread(record, 0);
  }
};
thread_local ForeignThreadEnd tForeignEnd;

// Lock held; WaitForWake gives it up while blocked. The same condition also serves other waits, so
// the count is tested again after each wake-up.
void ParkWhileSuspended(ThreadRecord* self) {
  while (self->suspendCount > 0) WaitForWake(self, nullptr);
}

void* ThreadMain(void* argument) {
  auto* self = static_cast<ThreadRecord*>(argument);
  tSelf = self;
  SetSmallTimerSlack();
  LockObjects();
  self->tid = gettid();
  self->pthread = pthread_self();
  // Must be set before the two Apply calls, which skip a thread that is not running. A priority
  // set earlier on a suspended thread takes effect here.
  self->running = true;
  LinkLiveThread(self);
  ApplyThreadAffinity(self);
  ApplyThreadPriority(self);
  ParkWhileSuspended(self);  // CREATE_SUSPENDED: the start gate
  UnlockObjects();
  EndThread(self, self->routine(self->parameter));
  return nullptr;
}

}  // namespace

ThreadRecord::ThreadRecord() {
  kind = OBJ_THREAD;
  manualReset = true;
  // Ids run 4, 8, 12 and so on. The counter is atomic because records are constructed without the
  // lock.
  id = gNextThreadId.fetch_add(4);
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // DeadlineAfter gives monotonic times, so the condition must use the same clock for timed waits
  // to end when due.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&wake, &attr);
  pthread_condattr_destroy(&attr);
}

ThreadRecord::~ThreadRecord() { pthread_cond_destroy(&wake); }

ThreadRecord* CurrentThreadRecord() {
  if (tSelf != nullptr) return tSelf;
  auto* self = new ThreadRecord;
  self->tid = gettid();
  self->pthread = pthread_self();
  self->running = true;
  self->affinity = CurrentThreadAffinity();
  LockObjects();
  LinkLiveThread(self);
  UnlockObjects();
  tSelf = self;
  // Arms the destructor that ends this record at thread exit. Its single default reference belongs
  // to the running thread, and EndThread drops it.
  tForeignEnd.record = self;
  return self;
}

ThreadRecord* LockThreadOfHandle(HANDLE handle) {
  // Done before locking, since CurrentThreadRecord may take the lock itself.
  ThreadRecord* self = handle == GetCurrentThread() ? CurrentThreadRecord() : nullptr;
  LockObjects();
  if (self != nullptr) return self;
  KernelObject* object = ObjectOfHandle(handle);
  if (object != nullptr && object->kind == OBJ_THREAD) return static_cast<ThreadRecord*>(object);
  UnlockObjects();
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

ThreadRecord* FirstLiveThread() { return gLiveThreads; }

void HonourSuspension() {
  ThreadRecord* self = tSelf;
  // The flag lets the usual case return without locking; the count, read under the lock, then
  // decides whether to park.
  if (self == nullptr || self->suspendPending.load(std::memory_order_acquire) == 0) return;
  LockObjects();
  ParkWhileSuspended(self);
  UnlockObjects();
}

}  // namespace kuv::core

using namespace kuv::core;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress,
                    LPVOID parameter, DWORD flags, LPDWORD threadId) {
  if (startAddress == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* record = new ThreadRecord;
  record->fromCreateThread = true;
  record->routine = startAddress;
  record->parameter = parameter;
  record->refs = 2;  // the handle and the running thread
  if (flags & CREATE_SUSPENDED) {
    record->suspendCount = 1;
    record->suspendPending = 1;
  }
  LockObjects();
  record->affinity = ProcessAffinityMask();
  HANDLE handle = NewHandle(record);
  UnlockObjects();
  if (handle == nullptr) {
    // Deleted outright despite two references: neither the handle nor the thread came into being.
    delete record;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The queue exists before the thread can run, so that messages posted to it early are kept.
  DWORD id = record->id;
  CreateThreadQueue(id);

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  size_t defaultStack = 0;
  pthread_attr_getstacksize(&attr, &defaultStack);
  // A request can only enlarge the stack: with a default of 8 MiB, asking for 1 MiB still gives 8
  // MiB.
  if (stackSize > defaultStack) pthread_attr_setstacksize(&attr, stackSize);
  pthread_t thread;
  int failed = pthread_create(&thread, &attr, ThreadMain, record);
  pthread_attr_destroy(&attr);
  if (failed != 0) {
    DestroyThreadQueue(id);
    // Drops the handle's reference, 2 to 1; the release below drops the one meant for the thread
    // and frees the record. CloseHandle locks for itself, so it comes before LockObjects.
    CloseHandle(handle);
    LockObjects();
    ReleaseObject(record);
    UnlockObjects();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId != nullptr) *threadId = id;
  return handle;
}

DWORD ResumeThread(HANDLE thread) {
  ThreadRecord* record = LockThreadOfHandle(thread);
  if (record == nullptr) return static_cast<DWORD>(-1);
  DWORD previous = static_cast<DWORD>(record->suspendCount);
  if (record->suspendCount > 0) {
    // Only the last resume wakes the thread: from a count of 2, the first call returns 2 and
    // leaves it parked, the second returns 1 and frees it.
    if (--record->suspendCount == 0) {
      record->suspendPending = 0;
      pthread_cond_signal(&record->wake);
    }
  } else {
    // This is a flag, not a count, so several early resumes cancel just one self-suspension.
    record->resumeToken = true;  // the next self-suspension returns at once
  }
  UnlockObjects();
  return previous;
}

DWORD SuspendThread(HANDLE thread) {
  ThreadRecord* record = LockThreadOfHandle(thread);
  if (record == nullptr) return static_cast<DWORD>(-1);
  DWORD previous = static_cast<DWORD>(record->suspendCount);
  if (record == tSelf && record->resumeToken) {
    record->resumeToken = false;
    UnlockObjects();
    return previous;
  }
  // Another thread runs on until it reaches HonourSuspension; a thread suspending itself parks
  // here and returns only after being resumed.
  ++record->suspendCount;
  record->suspendPending = 1;
  if (record == tSelf) ParkWhileSuspended(record);
  UnlockObjects();
  return previous;
}

void ExitThread(DWORD exitCode) {
  ThreadRecord* self = tSelf;
  if (self != nullptr && self->fromCreateThread) EndThread(self, exitCode);
  // For a thread not made by CreateThread, this runs the thread-local destructor, which ends its
  // record with code 0.
  pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  ThreadRecord* record = LockThreadOfHandle(thread);
  if (record == nullptr) return FALSE;
  // Reads STILL_ACTIVE until EndThread stores the real code.
  if (exitCode != nullptr) *exitCode = record->exitCode;
  UnlockObjects();
  return TRUE;
}

// Table handles have their two lowest bits clear, so neither this value nor the process's -1 can
// match one.
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

DWORD GetCurrentThreadId() { return CurrentThreadRecord()->id; }
