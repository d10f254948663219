/*
 * Checks that an error code set in one thread does not show in another.
 */
#include <gtest/gtest.h>

#include <thread>

#include "win32.h"

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD other = 1;
  std::thread t([&] { other = GetLastError(); });
  t.join();
  EXPECT_EQ(other, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}
