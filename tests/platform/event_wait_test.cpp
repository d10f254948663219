/*
 * Exercises events, waits on one or several handles, and a thread handle used as a waitable
 * object. A wait with time-out 0 serves as a probe of the state, but a successful probe of an
 * auto-reset event also clears it, so the order of the waits is part of each test. Where a second
 * thread is needed, short sleeps arrange that the waiting normally begins before the signal.
 * Durations are measured with the performance counter.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "win32.h"

namespace {

LONGLONG NowCounts() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// The division rounds down, so if the frequency is not a multiple of 1000 the minimum times
// computed from it are slightly lenient.
LONGLONG CountsPerMs() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart / 1000;
}

}  // namespace

// Steps: S set, R reset, W a wait that succeeds at once, T one that times out at once.
TEST(Event, AutoResetIsBinaryAndManualResetStaysSet) {
  struct Case {
    BOOL manualReset;
    BOOL initialState;
    const char* steps;
  } cases[] = {
      {FALSE, FALSE, "TSSWT"},  // two sets, one wait wakes once
      {FALSE, TRUE, "WT"},
      {FALSE, FALSE, "SRT"},
      {TRUE, FALSE, "TSSWWWRT"},
      {TRUE, TRUE, "WWRTSW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manualReset << " initial " << c.initialState
                                    << " steps " << c.steps);
    HANDLE event = CreateEvent(nullptr, c.manualReset, c.initialState, nullptr);
    ASSERT_NE(event, nullptr);
    // For example, "TSSWT" on an auto-reset event finds it unset, sets it twice, takes it once and
    // finds it unset again, because the second set was not counted.
    for (const char* step = c.steps; *step != '\0'; ++step) {
      switch (*step) {
        case 'S': EXPECT_TRUE(SetEvent(event)); break;
        case 'R': EXPECT_TRUE(ResetEvent(event)); break;
        // The streamed difference is the position of the failing step in the string.
        case 'W': EXPECT_EQ(WaitForSingleObject(event, 0), (DWORD)WAIT_OBJECT_0) << step - c.steps; break;
        case 'T': EXPECT_EQ(WaitForSingleObject(event, 0), (DWORD)WAIT_TIMEOUT) << step - c.steps; break;
      }
    }
    CloseHandle(event);
  }
}

// Two threads wait on one event that is set once: an auto-reset event releases exactly one,
// a manual-reset event both.
TEST(Event, OneSetReleasesOneWaiterOfAnAutoResetEventAndAllOfAManualOne) {
  for (BOOL manualReset : {FALSE, TRUE}) {
    HANDLE event = CreateEvent(nullptr, manualReset, FALSE, nullptr);
    std::atomic<int> released{0}, timedOut{0};
    auto waiter = [&] {
      // With auto-reset one thread has to run into its time-out, so that is kept at 300 ms. With
      // manual reset both should wake, and 5000 ms only limits a failing run.
      DWORD result = WaitForSingleObject(event, manualReset ? 5000 : 300);
      if (result == WAIT_OBJECT_0) ++released;
      if (result == WAIT_TIMEOUT) ++timedOut;
    };
    std::thread first(waiter), second(waiter);
    // Gives both threads time to start waiting. The expected counts hold for a late starter too,
    // since the event stays set until a wait takes it.
    Sleep(50);
    SetEvent(event);
    first.join();
    second.join();
    EXPECT_EQ(released, manualReset ? 2 : 1) << "manual " << manualReset;
    EXPECT_EQ(timedOut, manualReset ? 0 : 1);
    CloseHandle(event);
  }
}

TEST(Wait, AnyTakesTheLowestSignalledHandle) {
  HANDLE events[3] = {CreateEvent(nullptr, FALSE, FALSE, nullptr),
                      CreateEvent(nullptr, FALSE, FALSE, nullptr),
                      CreateEvent(nullptr, TRUE, FALSE, nullptr)};
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), (DWORD)WAIT_TIMEOUT);
  // The higher index is set first, to show that position in the array decides and not the order of
  // signalling.
  SetEvent(events[2]);
  SetEvent(events[1]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), (DWORD)WAIT_OBJECT_0 + 1);
  // The wait before reset event 1 by taking it, which leaves event 2 as the lowest signalled.
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), (DWORD)WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), (DWORD)WAIT_OBJECT_0 + 2);  // manual
  for (HANDLE event : events) CloseHandle(event);
}

TEST(Wait, AllTakesNothingUntilEveryHandleIsSignalled) {
  HANDLE events[2] = {CreateEvent(nullptr, FALSE, TRUE, nullptr),
                      CreateEvent(nullptr, FALSE, FALSE, nullptr)};
  // Event 0 is signalled but must not be consumed by these two failing waits. If it were, the wait
  // for both further down would time out.
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 20), (DWORD)WAIT_TIMEOUT);
  std::thread setter([&] {
    Sleep(20);
    SetEvent(events[1]);
  });
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 5000), (DWORD)WAIT_OBJECT_0);
  setter.join();
  EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), (DWORD)WAIT_TIMEOUT);  // both taken
  for (HANDLE event : events) CloseHandle(event);
}

TEST(Wait, TimeOutsLastAtLeastTheirTime) {
  HANDLE events[2] = {CreateEvent(nullptr, FALSE, FALSE, nullptr),
                      CreateEvent(nullptr, TRUE, FALSE, nullptr)};
  for (BOOL waitAll : {FALSE, TRUE}) {
    LONGLONG start = NowCounts();
    EXPECT_EQ(WaitForMultipleObjects(2, events, waitAll, 30), (DWORD)WAIT_TIMEOUT);
    // Only the lower bound is checked, since the scheduler may wake a thread later than asked.
    EXPECT_GE(NowCounts() - start, 30 * CountsPerMs());
  }
  LONGLONG start = NowCounts();
  EXPECT_EQ(WaitForSingleObject(events[0], 15), (DWORD)WAIT_TIMEOUT);
  EXPECT_GE(NowCounts() - start, 15 * CountsPerMs());
  for (HANDLE event : events) CloseHandle(event);
}

TEST(Wait, AThreadHandleIsSignalledWhenTheThreadEnds) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE thread = CreateThread(
      nullptr, 0, [](LPVOID) -> DWORD {
        Sleep(20);
        return 5;
      },
      nullptr, 0, nullptr);
  HANDLE handles[2] = {event, thread};
  // The event at index 0 is never set before this point, so the result has to name the thread at
  // index 1.
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 5000), (DWORD)WAIT_OBJECT_0 + 1);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 5u);
  SetEvent(event);
  // Waiting does not use up a finished thread's signal, so the handle still counts after the
  // earlier wait.
  EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 0), (DWORD)WAIT_OBJECT_0);
  CloseHandle(thread);
  CloseHandle(event);
}

TEST(Wait, BadArgumentsFail) {
  HANDLE event = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  HANDLE twice[2] = {event, event};
  HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
  // Every entry is a valid handle, so in that case the count alone is at fault.
  for (HANDLE& handle : many) handle = event;
  struct Case {
    DWORD count;
    const HANDLE* handles;
    BOOL waitAll;
  } cases[] = {{0, twice, FALSE}, {MAXIMUM_WAIT_OBJECTS + 1, many, FALSE}, {2, twice, TRUE},
               {1, nullptr, FALSE}};
  for (const Case& c : cases) {
    // Clears the code left by the case before, which would otherwise satisfy the check below.
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.waitAll, 0), WAIT_FAILED) << c.count;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
  // The event is manual-reset and still set, so the first of the two equal handles answers.
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), (DWORD)WAIT_OBJECT_0);  // any may repeat
  // A handle closed while another thread waits on it: the wait ends by its time-out (or fails
  // at once when the close came first), and nothing is touched after it is freed.
  ResetEvent(event);
  // The close comes after about 10 ms, normally well inside the 40 ms wait.
  std::thread closer([&] {
    Sleep(10);
    CloseHandle(event);
  });
  DWORD result = WaitForSingleObject(event, 40);
  EXPECT_TRUE(result == WAIT_TIMEOUT || result == WAIT_FAILED) << result;
  closer.join();
}
