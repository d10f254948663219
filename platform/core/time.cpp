// Millisecond ticks, the multimedia timer period, the performance counter, and the timer slack
// that keeps short sleeps short. All read the system's monotonic clock.
#include <sys/prctl.h>
#include <time.h>

#include "core/thread_objects.h"

namespace {

constexpr unsigned long kTimerSlackNs = 1000;
constexpr LONGLONG kCounterFrequency = 10000000;  // 100 ns per count

ULONGLONG MonotonicNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<ULONGLONG>(t.tv_sec) * 1000000000ull + static_cast<ULONGLONG>(t.tv_nsec);
}

// The thread that loads the library (and every thread it starts later) gets the small slack.
const bool gSlackSet = [] {
  kuv::core::SetSmallTimerSlack();
  return true;
}();

}  // namespace

void kuv::core::SetSmallTimerSlack() { prctl(PR_SET_TIMERSLACK, kTimerSlackNs, 0, 0, 0); }

ULONGLONG GetTickCount64() { return MonotonicNs() / 1000000; }

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

DWORD timeGetTime() { return GetTickCount(); }

MMRESULT timeBeginPeriod(UINT period) {
  if (period == 0) return TIMERR_NOCANDO;
  kuv::core::SetSmallTimerSlack();
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (count == nullptr) return FALSE;
  count->QuadPart = static_cast<LONGLONG>(MonotonicNs() / (1000000000 / kCounterFrequency));
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (frequency == nullptr) return FALSE;
  frequency->QuadPart = kCounterFrequency;
  return TRUE;
}

void GetLocalTime(LPSYSTEMTIME out) {
  if (out == nullptr) return;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  out->wYear = static_cast<WORD>(local.tm_year + 1900);
  out->wMonth = static_cast<WORD>(local.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  out->wDay = static_cast<WORD>(local.tm_mday);
  out->wHour = static_cast<WORD>(local.tm_hour);
  out->wMinute = static_cast<WORD>(local.tm_min);
  out->wSecond = static_cast<WORD>(local.tm_sec);
  out->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}
