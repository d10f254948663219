/*
 * Exercises the thread side of the platform layer through the Win32 calls: starting, suspending
 * and resuming, exit codes, thread messages, handle checks, priorities and affinity masks. Thread
 * routines report back through atomics, their exit code or a plain variable, and the tests wait
 * for a thread to end before they read its final result. Those waits carry time-outs, so a hang
 * shows up as a failed check. The priority and affinity tests park a thread on a manual-reset
 * event and set that event to let it finish.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "win32.h"

namespace {

// Polls until the condition holds or the safety time-out passes.
template <typename Condition>
bool WaitUntil(Condition condition, ULONGLONG timeoutMs = 5000) {
  // The condition is tested before the clock, so one that already holds gives true even with a
  // time-out of 0. The deadline is looked at only between two tests of the condition; a condition
  // that blocks is not cut short.
  ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!condition()) {
    if (GetTickCount64() > end) return false;
    // Yielding lets the thread that is to make the condition true run, without the delay a sleep
    // would add.
    SwitchToThread();
  }
  return true;
}

// Written by the new thread and read by the test while that thread may exist, hence the atomics. A
// value of 0 in ran means the routine has not got that far.
struct Probe {
  std::atomic<int> ran{0};
  std::atomic<DWORD> id{0};
};

// The id is stored before ran, so a reader that sees ran at 1 also sees the id. The return value
// becomes the thread's exit code.
DWORD ReturnFortyTwo(LPVOID parameter) {
  auto* probe = static_cast<Probe*>(parameter);
  probe->id = GetCurrentThreadId();
  probe->ran = 1;
  return 42;
}

// Same reports as ReturnFortyTwo, but the thread ends through ExitThread, which does not return;
// that is why no return statement follows.
DWORD ExitWithSeven(LPVOID parameter) {
  auto* probe = static_cast<Probe*>(parameter);
  probe->id = GetCurrentThreadId();
  probe->ran = 1;
  ExitThread(7);
}

// A thread that waits on an event, for calls made on a running thread.
DWORD WaitForEvent(LPVOID parameter) { return WaitForSingleObject(static_cast<HANDLE>(parameter), 5000); }

}  // namespace

TEST(Thread, CreatedSuspendedRunsOnlyAfterResumeAndReportsItsExitCode) {
  struct Case {
    LPTHREAD_START_ROUTINE routine;
    DWORD exitCode;
  } cases[] = {{ReturnFortyTwo, 42}, {ExitWithSeven, 7}};
  for (const Case& c : cases) {
    // A new probe for each case keeps the first routine's marks out of the second. The thread
    // holds its address, so it must have ended before the loop body does.
    Probe probe;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, c.routine, &probe, CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    // Gives a thread that wrongly started at once time to set ran. A correct layer passes however
    // long this takes.
    Sleep(20);
    EXPECT_EQ(probe.ran, 0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 0), (DWORD)WAIT_TIMEOUT);

    // ResumeThread gives the suspend count from before the call: 1 from CREATE_SUSPENDED, so this
    // single call sets the thread going.
    EXPECT_EQ(ResumeThread(thread), 1u);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(probe.ran, 1);
    EXPECT_EQ(probe.id, id);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, c.exitCode);
    EXPECT_EQ(WaitForSingleObject(thread, 0), (DWORD)WAIT_OBJECT_0);  // stays signalled
    EXPECT_TRUE(CloseHandle(thread));
  }
}

// The second thread comes from std::thread, so ids must also work for threads not made by
// CreateThread. The join orders the write of otherId before the reads, so a plain DWORD is enough.
TEST(Thread, EveryThreadHasItsOwnStableId) {
  DWORD mainId = GetCurrentThreadId();
  DWORD otherId = 0;
  std::thread other([&] { otherId = GetCurrentThreadId(); });
  other.join();
  EXPECT_NE(mainId, 0u);
  EXPECT_NE(otherId, 0u);
  EXPECT_NE(otherId, mainId);
  EXPECT_EQ(GetCurrentThreadId(), mainId);
}

// A thread's message queue exists from CreateThread on, so messages posted before it first
// runs are kept; it goes when the thread ends.
TEST(Thread, MessagesPostedBeforeAThreadRunsAreKept) {
  DWORD id = 0;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        MSG msg;
        // Messages are gathered as decimal digits, so the exit code shows both loss and order: 1
        // then 2 gives 0 * 10 + 1 = 1, then 1 * 10 + 2 = 12, while swapped messages would give 21.
        // WM_QUIT makes GetMessage return 0 and ends the loop.
        DWORD sum = 0;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) sum = sum * 10 + DWORD(msg.wParam);
        return sum;
      },
      nullptr, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(PostThreadMessage(id, WM_USER, 1, 0));
  EXPECT_TRUE(PostThreadMessage(id, WM_USER, 2, 0));
  EXPECT_TRUE(PostThreadMessage(id, WM_QUIT, 0, 0));
  ResumeThread(thread);
  ASSERT_EQ(WaitForSingleObject(thread, 5000), (DWORD)WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 12u);
  // The handle is still open here, so it is the end of the thread, not the closing of the handle,
  // that must make posting fail.
  EXPECT_FALSE(PostThreadMessage(id, WM_USER, 3, 0));
  CloseHandle(thread);
}

// A thread parks itself each round and is resumed by the test as soon as the round is seen,
// often before it has parked (a short, varying delay sits between the two): a resume lost in
// that race would leave it parked for ever.
TEST(Thread, ParkingNeverLosesAResume) {
  constexpr int kRounds = 2000;
  // Static because the thread routine is a lambda without captures, as a plain function pointer
  // needs. It is set to 0 separately so that a repeated run in one process starts afresh.
  static std::atomic<int> round;
  round = 0;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        for (int i = 1; i <= kRounds; ++i) {
          // Announced before the suspension, so the resume can arrive first; it must then count
          // for the suspension that follows.
          round = i;
          std::atomic<int> spin{0};
          // The delay varies with the round: none when i is 8, 200 steps when i is 9, 1400 when i
          // is 15. That shifts the moment of parking against the resume.
          while (spin.fetch_add(1, std::memory_order_relaxed) < (i % 8) * 200) {
          }
          SuspendThread(GetCurrentThread());
        }
        return 0;
      },
      nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ULONGLONG end = GetTickCount64() + 10000;  // safety net only
  for (int i = 1; i <= kRounds; ++i) {
    for (int polls = 1; round.load() < i; ++polls) {
      // Yielding only at every 256th poll keeps the resume close behind the announcement, where
      // the race is.
      if (polls % 256 == 0) SwitchToThread();
      ASSERT_LT(GetTickCount64(), end) << "lost wake-up in round " << i;
    }
    ResumeThread(thread);
  }
  EXPECT_EQ(WaitForSingleObject(thread, 5000), (DWORD)WAIT_OBJECT_0);
  CloseHandle(thread);
}

TEST(Thread, SuspensionOfAnotherThreadTakesEffectAtItsNextSleep) {
  static std::atomic<int> ticks;
  static std::atomic<bool> stop;
  ticks = 0;
  stop = false;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        while (!stop) {
          ++ticks;
          Sleep(1);
        }
        return 0;
      },
      nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // Proves that the thread is really looping before it is suspended; otherwise a still counter
  // would show nothing.
  ASSERT_TRUE(WaitUntil([] { return ticks.load() > 3; }));

  // Suspensions nest, and each call returns the count before it: 0, then 1. Two resumes are
  // therefore needed below, returning 2 and 1.
  EXPECT_EQ(SuspendThread(thread), 0u);
  EXPECT_EQ(SuspendThread(thread), 1u);
  // The thread may still be short of its increment at this moment. If 5 is read here, 6 is allowed
  // later, but not 7.
  int atSuspend = ticks;
  Sleep(30);
  EXPECT_LE(ticks.load(), atSuspend + 1);  // at most the round it was in
  EXPECT_EQ(ResumeThread(thread), 2u);
  Sleep(30);
  EXPECT_LE(ticks.load(), atSuspend + 1);  // still suspended once
  int frozen = ticks;
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_TRUE(WaitUntil([&] { return ticks.load() > frozen + 2; }));
  EXPECT_EQ(ResumeThread(thread), 0u);

  // Set only once the thread runs again; while suspended it would not see the flag, and the wait
  // would time out.
  stop = true;
  EXPECT_EQ(WaitForSingleObject(thread, 5000), (DWORD)WAIT_OBJECT_0);
  CloseHandle(thread);
}

TEST(Thread, ClosedStaleAndForeignHandlesFailHarmlessly) {
  HANDLE ended = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr);
  ASSERT_NE(ended, nullptr);
  ASSERT_EQ(WaitForSingleObject(ended, 5000), (DWORD)WAIT_OBJECT_0);
  ASSERT_TRUE(CloseHandle(ended));
  HANDLE closedEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(closedEvent));
  // Created after closedEvent was closed, so the old value must not reach this event even if its
  // place is used again.
  HANDLE liveEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);  // not a thread

  HANDLE badThreads[] = {nullptr, ended, closedEvent, liveEvent, (HANDLE)(uintptr_t)0x12345678,
                         (HANDLE)(uintptr_t)1, (HANDLE)(uintptr_t)0xfffffffcu};
  for (HANDLE bad : badThreads) {
    SCOPED_TRACE(testing::Message() << "handle " << bad);
    DWORD code = 0;
    // Cleared first, so that the error read after the call is known to come from that call.
    SetLastError(0);
    EXPECT_EQ(ResumeThread(bad), (DWORD)-1);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_EQ(SuspendThread(bad), (DWORD)-1);
    EXPECT_FALSE(GetExitCodeThread(bad, &code));
    EXPECT_FALSE(SetThreadPriority(bad, THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(GetThreadPriority(bad), THREAD_PRIORITY_ERROR_RETURN);
    EXPECT_EQ(SetThreadAffinityMask(bad, 1), (DWORD_PTR)0);
  }
  // The live event is left out because these calls are valid on it.
  HANDLE badObjects[] = {nullptr, ended, closedEvent, (HANDLE)(uintptr_t)0x12345678};
  for (HANDLE bad : badObjects) {
    SCOPED_TRACE(testing::Message() << "handle " << bad);
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(bad));
    EXPECT_FALSE(ResetEvent(bad));
    EXPECT_FALSE(CloseHandle(bad));
  }
  EXPECT_TRUE(CloseHandle(liveEvent));
}

// Every slot of the table is reused while a closed handle is kept: the old value must not
// reach the new objects.
TEST(Thread, AReusedSlotDoesNotAnswerToItsOldHandle) {
  HANDLE old = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(old));
  static HANDLE events[4096];
  int count = 0;
  // The bound is tested first, so nothing is written past the array. The handle that fails is not
  // counted.
  while (count < 4096 && (events[count] = CreateEvent(nullptr, TRUE, FALSE, nullptr)) != nullptr) {
    ++count;
  }
  EXPECT_GT(count, 1000);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);  // the table ran full, harmlessly
  EXPECT_FALSE(SetEvent(old));
  // The events are manual-reset, so one that the old handle had signalled would still be signalled
  // here.
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(WaitForSingleObject(events[i], 0), (DWORD)WAIT_TIMEOUT);
    CloseHandle(events[i]);
  }
}

TEST(Thread, PrioritiesAreKeptEvenWhereTheSystemRefusesThem) {
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, WaitForEvent, release, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
  const int levels[] = {THREAD_PRIORITY_TIME_CRITICAL, THREAD_PRIORITY_HIGHEST,
                        THREAD_PRIORITY_ABOVE_NORMAL,  THREAD_PRIORITY_NORMAL,
                        THREAD_PRIORITY_BELOW_NORMAL,  THREAD_PRIORITY_LOWEST,
                        THREAD_PRIORITY_IDLE};
  for (int level : levels) {
    EXPECT_TRUE(SetThreadPriority(thread, level)) << level;
    EXPECT_EQ(GetThreadPriority(thread), level);
  }
  SetLastError(0);
  // The value 3 lies between THREAD_PRIORITY_HIGHEST (2) and THREAD_PRIORITY_TIME_CRITICAL (15)
  // and is no valid level. The refusal must leave the last accepted level, which is the idle one
  // that ends the list.
  EXPECT_FALSE(SetThreadPriority(thread, 3));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_IDLE);
  SetEvent(release);
  EXPECT_EQ(WaitForSingleObject(thread, 5000), (DWORD)WAIT_OBJECT_0);
  CloseHandle(thread);
  CloseHandle(release);

  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), (DWORD)NORMAL_PRIORITY_CLASS);
  // The normal class comes last, so the process is back at its starting class for the refusals
  // below and for later tests.
  const DWORD classes[] = {REALTIME_PRIORITY_CLASS, HIGH_PRIORITY_CLASS, ABOVE_NORMAL_PRIORITY_CLASS,
                           BELOW_NORMAL_PRIORITY_CLASS, IDLE_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS};
  for (DWORD priorityClass : classes) {
    EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), priorityClass));
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), priorityClass);
  }
  EXPECT_FALSE(SetPriorityClass(GetCurrentProcess(), 0x1234));
  EXPECT_FALSE(SetPriorityClass(GetCurrentThread(), NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), (DWORD)NORMAL_PRIORITY_CLASS);
}

TEST(Thread, AffinityMasksReturnThePreviousMaskAndRefuseImpossibleOnes) {
  DWORD_PTR processMask = 0, systemMask = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask));
  ASSERT_NE(processMask, 0u);
  EXPECT_EQ(processMask & ~systemMask, 0u);
  // Keeps only the lowest set bit: for 1100 in binary, the complement plus one ends in 0100, and
  // the two share just 0100.
  DWORD_PTR first = processMask & (~processMask + 1);

  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, WaitForEvent, release, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(SetThreadAffinityMask(thread, first), processMask);  // a new thread has them all
  // Refused: no processor, and processors outside the process (or the machine), where any.
  std::vector<DWORD_PTR> refused = {0};
  // With every bit in use the complement is 0, which is already in the list.
  if (~systemMask != 0) refused.push_back(~systemMask);
  if (~processMask != 0) refused.push_back(~processMask);
  for (DWORD_PTR mask : refused) {
    SetLastError(0);
    EXPECT_EQ(SetThreadAffinityMask(thread, mask), 0u) << std::hex << mask;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
  // The call returns the mask it replaces, so getting first back shows that no refused mask took
  // hold. It also gives the thread its full mask again.
  EXPECT_EQ(SetThreadAffinityMask(thread, processMask), first);  // unchanged by the refusals
  EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), processMask), processMask);

  // Narrowing the process mask narrows what a thread may be given.
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), first));
  DWORD_PTR narrowed = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &narrowed, &systemMask));
  EXPECT_EQ(narrowed, first);
  // With a single processor both masks are equal and the call would rightly succeed.
  if (processMask != first) {
    EXPECT_EQ(SetThreadAffinityMask(thread, processMask), 0u);
  }
  EXPECT_FALSE(SetProcessAffinityMask(GetCurrentProcess(), 0));
  // Affinity belongs to the whole process, so it is put back for the tests that follow.
  EXPECT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), processMask));

  SetEvent(release);
  EXPECT_EQ(WaitForSingleObject(thread, 5000), (DWORD)WAIT_OBJECT_0);
  CloseHandle(thread);
  CloseHandle(release);
}
