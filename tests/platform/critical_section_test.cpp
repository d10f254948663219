/*
 * Checks that a critical section counts its owner's entries, so other threads are kept out until
 * every enter has been matched by a leave. Each probe runs in a thread of its own, since the owner
 * would get in.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "win32.h"

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);  // the owner may enter again
  std::atomic<int> otherGot{-1};
  std::thread t([&] { otherGot = TryEnterCriticalSection(&cs); });
  t.join();
  EXPECT_EQ(otherGot, FALSE);
  LeaveCriticalSection(&cs);
  std::thread t2([&] { otherGot = TryEnterCriticalSection(&cs); });
  t2.join();
  EXPECT_EQ(otherGot, FALSE);  // still held once
  LeaveCriticalSection(&cs);
  std::thread t3([&] {
    otherGot = TryEnterCriticalSection(&cs);
    if (otherGot) LeaveCriticalSection(&cs);
  });
  t3.join();
  EXPECT_EQ(otherGot, TRUE);
  DeleteCriticalSection(&cs);
}
