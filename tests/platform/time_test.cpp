/*
 * Checks that the tick counts, the multimedia time and the performance counter advance together,
 * by reading them before and after a short sleep, and that the timer period, sleep and yield calls
 * return the expected results.
 */
#include <gtest/gtest.h>

#include "win32.h"

TEST(Time, TickCountsAndThePerformanceCounterReadOneClock) {
  LARGE_INTEGER frequency, counter0, counter1;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 10000000);
  ASSERT_TRUE(QueryPerformanceCounter(&counter0));
  ULONGLONG tick64 = GetTickCount64();
  DWORD tick = GetTickCount();
  DWORD mmTime = timeGetTime();
  EXPECT_LE(DWORD(tick - DWORD(tick64)), 1u);  // the 32-bit count is the low half: it wraps
  EXPECT_LE(DWORD(mmTime - tick), 1u);
  // At 10,000,000 counts a second, 10000 counts make a millisecond. The counter was read first, so
  // it may not be ahead of the ticks.
  EXPECT_LE(ULONGLONG(counter0.QuadPart) / 10000, tick64);

  Sleep(20);
  ASSERT_TRUE(QueryPerformanceCounter(&counter1));
  ULONGLONG elapsedTicks = GetTickCount64() - tick64;
  LONGLONG elapsedCounterMs = (counter1.QuadPart - counter0.QuadPart) / (frequency.QuadPart / 1000);
  EXPECT_GE(elapsedCounterMs, 20);
  EXPECT_GE(elapsedTicks, 19u);
  EXPECT_LE(elapsedTicks, ULONGLONG(elapsedCounterMs) + 2);
  EXPECT_GE(DWORD(timeGetTime() - mmTime), 19u);
}

TEST(Time, TimerPeriodsOfOneMillisecondAndMoreAreAccepted) {
  EXPECT_EQ(timeBeginPeriod(1), (MMRESULT)TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(1), (MMRESULT)TIMERR_NOERROR);
  EXPECT_EQ(timeBeginPeriod(0), (MMRESULT)TIMERR_NOCANDO);
  EXPECT_EQ(SleepEx(1, TRUE), 0u);
  EXPECT_TRUE(SwitchToThread());
}
