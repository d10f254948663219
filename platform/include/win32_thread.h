// Threads, locks, events and time.
//
// Handles of threads and events are validated: a closed or stale handle makes a call fail
// harmlessly (FALSE, (DWORD)-1 or WAIT_FAILED, with ERROR_INVALID_HANDLE), it never crashes.
#pragma once

#include <cstddef>

#include "win32_base.h"

typedef size_t SIZE_T;
typedef DWORD_PTR* PDWORD_PTR;
typedef UINT MMRESULT;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;  // ignored
  BOOL bInheritHandle;          // ignored
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// ---- Critical sections: recursive, priority-inheriting ----
struct CRITICAL_SECTION {
  alignas(16) unsigned char opaque[64];  // the backend's mutex lives here
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);

// ---- Handles ----
// Closes a thread or event handle. A thread keeps running when its handle is closed; the
// pseudo handles of GetCurrentThread and GetCurrentProcess need no closing (TRUE).
BOOL CloseHandle(HANDLE handle);

// ---- Threads ----
//
// Suspension. ResumeThread and SuspendThread return the previous suspend count, (DWORD)-1 on a
// bad handle. A thread suspending itself (SuspendThread(GetCurrentThread()): "parking") stops at
// once. A ResumeThread that finds the thread not suspended is kept like a token: the thread's
// next self-suspension returns at once, so a resume racing ahead of the park is never lost.
// Suspension of another thread is honoured at that thread's next loop check, which is its next
// call into Sleep, SleepEx, SwitchToThread, WaitForSingleObject or WaitForMultipleObjects (and
// again when a Sleep ends); SuspendThread returns without waiting for it. A thread created with
// CREATE_SUSPENDED does not enter its routine before the matching ResumeThread.
//
// Thread ids are non-zero and never reused; every thread has one (also the main thread and
// threads not started through CreateThread). A thread handle is signalled when the thread ends.

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);

#define CREATE_SUSPENDED 0x00000004
#define STILL_ACTIVE 259

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7fffffff

#define IDLE_PRIORITY_CLASS 0x00000040
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000
#define NORMAL_PRIORITY_CLASS 0x00000020
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000
#define HIGH_PRIORITY_CLASS 0x00000080
#define REALTIME_PRIORITY_CLASS 0x00000100

// stackSize: a size above the system's default stack size enlarges the stack, smaller ones are
// ignored. flags: 0 or CREATE_SUSPENDED. threadId may be null.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                    LPTHREAD_START_ROUTINE startAddress, LPVOID parameter, DWORD flags,
                    LPDWORD threadId);
DWORD ResumeThread(HANDLE thread);
DWORD SuspendThread(HANDLE thread);
// Ends the calling thread with the given exit code.
[[noreturn]] void ExitThread(DWORD exitCode);
// STILL_ACTIVE while the thread runs (or has not started yet), then the routine's result.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// Pseudo handles: the calling thread and the current process, valid in every call taking one.
HANDLE GetCurrentThread();
HANDLE GetCurrentProcess();
DWORD GetCurrentThreadId();

// Priorities: THREAD_PRIORITY_HIGHEST and TIME_CRITICAL run with real-time scheduling
// (SCHED_FIFO) where the system allows it, otherwise, like all other values, at a plain priority
// (nice value) derived from the level and the process's priority class. A priority the system
// refuses is kept silently: the call succeeds and GetThreadPriority returns the level asked for.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);
DWORD GetPriorityClass(HANDLE process);

// Affinity masks name processors by bit (bit 0 = the first processor; the first 64 only).
// SetThreadAffinityMask returns the previous mask, or 0 when the mask is refused (0, or naming
// a processor outside the process mask, e.g. one the machine lacks). SetProcessAffinityMask
// also moves every thread of the layer onto the new mask.
BOOL GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask);
BOOL SetProcessAffinityMask(HANDLE process, DWORD_PTR processMask);
DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);

// ---- Events and waits ----
//
// Auto-reset events are binary: two sets before one wait wake one waiter once. A manual-reset
// event stays set, releasing every wait, until ResetEvent. Event names are ignored: every
// CreateEvent makes a new, process-local event.

#define INFINITE 0xffffffff
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_TIMEOUT 258L
#define WAIT_FAILED ((DWORD)0xffffffff)
#define MAXIMUM_WAIT_OBJECTS 64

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                    LPCSTR name);
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                          LPCSTR name) {
  return CreateEventA(attributes, manualReset, initialState, name);
}
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Waits on events and threads. Returns WAIT_OBJECT_0 (+ index of the lowest signalled handle
// when waiting for any), WAIT_TIMEOUT, or WAIT_FAILED with the reason in GetLastError. Waiting
// for all takes the auto-reset events only when every handle is signalled at once.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                             DWORD milliseconds);

// ---- Time ----

#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97

// Sleep(0) and SwitchToThread give the processor to another ready thread. Sleeps are accurate to
// well under a millisecond (the layer keeps the system's timer slack small). No asynchronous
// procedure calls exist here: SleepEx only sleeps and returns 0.
void Sleep(DWORD milliseconds);
DWORD SleepEx(DWORD milliseconds, BOOL alertable);
BOOL SwitchToThread();

// Milliseconds since the system started: GetTickCount and timeGetTime wrap every 2^32 ms and
// read the same clock as GetTickCount64.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
DWORD timeGetTime();
// The timer already runs at 1 ms resolution: these check the period (1 ms and up, else
// TIMERR_NOCANDO); timeBeginPeriod also keeps the calling thread's timer slack small.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

// The performance counter runs at 10 MHz on the system's monotonic clock.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
