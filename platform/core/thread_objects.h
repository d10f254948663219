// Kernel objects of the layer (threads and events), their handle table and the one lock that
// guards them. Internal to the thread, event and wait sources.
#pragma once

#include <pthread.h>
#include <sys/types.h>
#include <time.h>

#include <atomic>

#include "win32.h"

namespace kuv::core {

enum ObjectKind { OBJ_EVENT = 1, OBJ_THREAD = 2 };

struct ThreadRecord;

// One thread waiting on one object, linked into the object's waiter list for the wait's length.
struct WaitNode {
  WaitNode* prev;
  WaitNode* next;
  ThreadRecord* waiter;
};

struct KernelObject {
  int kind = 0;              // OBJ_
  int refs = 1;              // the handle, each wait in progress, a running thread
  bool signalled = false;    // event set, or thread ended
  bool manualReset = false;  // stays signalled when a wait succeeds (threads: always)
  WaitNode* waiters = nullptr;
  virtual ~KernelObject() = default;
};

struct ThreadRecord : KernelObject {
  DWORD id = 0;                     // thread id, never reused
  pid_t tid = 0;                    // system thread id, set when the thread runs
  pthread_t pthread{};              // valid while running
  bool running = false;             // started and not yet ended
  bool fromCreateThread = false;    // false: a thread the layer met on one of its calls
  int suspendCount = 0;             // SuspendThread minus ResumeThread
  bool resumeToken = false;         // a resume that found the thread not suspended
  int priority = THREAD_PRIORITY_NORMAL;
  DWORD_PTR affinity = 0;           // processor mask
  DWORD exitCode = STILL_ACTIVE;
  LPTHREAD_START_ROUTINE routine = nullptr;
  LPVOID parameter = nullptr;
  pthread_cond_t wake;              // the thread waits here: start gate, park, waits
  ThreadRecord* liveNext = nullptr;  // running threads, for process-wide changes
  ThreadRecord* livePrev = nullptr;
  std::atomic<int> suspendPending{0};  // suspendCount > 0, readable without the lock

  ThreadRecord();
  ~ThreadRecord() override;
};

// The lock over every kernel object, the handle table and the thread list.
void LockObjects();
void UnlockObjects();

// Handle table (lock held). NewHandle takes over the object's handle reference; it returns
// null when the table is full.
HANDLE NewHandle(KernelObject* object);
KernelObject* ObjectOfHandle(HANDLE handle);  // null for a closed, stale or foreign value
// Drops one reference; the object is freed at 0.
void ReleaseObject(KernelObject* object);
// Wakes every thread waiting on the object.
void WakeWaiters(KernelObject* object);
// Blocks the calling thread on its wake condition until woken or the deadline (CLOCK_MONOTONIC,
// null: none) passes, releasing the lock meanwhile; false on time-out.
bool WaitForWake(ThreadRecord* self, const timespec* deadline);

// The calling thread's record (lock not held), created on first use for threads not made by
// CreateThread.
ThreadRecord* CurrentThreadRecord();
// The thread named by GetCurrentThread() or a thread handle, returned with the lock held; null
// (lock not held, ERROR_INVALID_HANDLE) for anything else.
ThreadRecord* LockThreadOfHandle(HANDLE handle);
// Running threads (lock held).
ThreadRecord* FirstLiveThread();

// Loop check of Sleep, SwitchToThread and the waits: parks the calling thread while another
// thread has it suspended (lock not held).
void HonourSuspension();

// Priority and processor mask of a record applied to its thread (lock held; a thread that has
// not started yet gets them when it starts).
void ApplyThreadPriority(ThreadRecord* record);
void ApplyThreadAffinity(ThreadRecord* record);
DWORD_PTR ProcessAffinityMask();  // lock held
DWORD_PTR CurrentThreadAffinity();

// Small timer slack for the calling thread, so that short sleeps end on time.
void SetSmallTimerSlack();

// An absolute CLOCK_MONOTONIC time the given milliseconds from now.
timespec DeadlineAfter(DWORD milliseconds);

}  // namespace kuv::core
