// How long Sleep(1) and a 1 ms event wait really take (the device-poll thread's period).
#include <benchmark/benchmark.h>

#include <atomic>

#include "win32.h"

static void BM_Sleep1(benchmark::State& state) {
  for (auto _ : state) Sleep(1);
}
BENCHMARK(BM_Sleep1)->UseRealTime()->Unit(benchmark::kMicrosecond);

static void BM_WaitTimeout1(benchmark::State& state) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  for (auto _ : state) WaitForSingleObject(event, 1);
  CloseHandle(event);
}
BENCHMARK(BM_WaitTimeout1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Set on one thread, wake on another: the mix event's hand-off.
static void BM_EventPingPong(benchmark::State& state) {
  static HANDLE ping, pong;
  static std::atomic<bool> stop;
  stop = false;
  ping = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  pong = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE echo = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        while (WaitForSingleObject(ping, INFINITE) == WAIT_OBJECT_0 && !stop) SetEvent(pong);
        return 0;
      },
      nullptr, 0, nullptr);
  for (auto _ : state) {
    SetEvent(ping);
    WaitForSingleObject(pong, INFINITE);
  }
  stop = true;
  SetEvent(ping);
  WaitForSingleObject(echo, INFINITE);
  CloseHandle(echo);
  CloseHandle(ping);
  CloseHandle(pong);
}
BENCHMARK(BM_EventPingPong)->UseRealTime()->Unit(benchmark::kMicrosecond);
