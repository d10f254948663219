// The long-lived threads beside the UI thread and the events that wake them.
#include <atomic>

#include "app/app.h"
#include "engine/engine.h"

int32_t gShuttingDown = 0;
int32_t gThreadWarmup = 0;
int32_t gMixThreadStop = 0;

HANDLE gMixThread = nullptr;
DWORD gMixThreadId = 0;
HANDLE gWaveCallbackThread = nullptr;
DWORD gWaveCallbackThreadId = 0;
int32_t gWaveCallbackThreadStop = 0;
HANDLE gDevicePollThread = nullptr;
DWORD gDevicePollThreadId = 0;
int32_t gDevicePollThreadStop = 0;
int32_t gDevicePollParkRequest = 0;
HANDLE gMixEvent = nullptr;
HANDLE gWaveQueueEvent = nullptr;
HANDLE gSceneRecallEvent = nullptr;
uint64_t gQpcFrequency = 0;

// ============================================================================================
// Thread set: creation and shut-down
// ============================================================================================
// The critical sections, the engine threads (suspended, time critical: wave callback, mix,
// device poll) and the three events. The other long-lived threads join this set with the
// application frame.
int CreateThreadsAndLocks() {
  LARGE_INTEGER frequency;
  gQpcFrequency = QueryPerformanceFrequency(&frequency) ? static_cast<uint64_t>(frequency.QuadPart) : 0;
  timeBeginPeriod(1);
  CreateCriticalSections();
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  gWaveCallbackThreadStop = gMixThreadStop = gDevicePollThreadStop = 0;
  gDevicePollParkRequest = 0;
  gWaveCallbackThread =
      CreateThread(nullptr, 0, WaveCallbackThreadProc, nullptr, CREATE_SUSPENDED, &gWaveCallbackThreadId);
  gMixThread = CreateThread(nullptr, 0, MixThreadProc, nullptr, CREATE_SUSPENDED, &gMixThreadId);
  gDevicePollThread = CreateThread(nullptr, 0, DevicePollThreadProc, nullptr, CREATE_SUSPENDED, &gDevicePollThreadId);
  if (gWaveCallbackThread == nullptr || gMixThread == nullptr || gDevicePollThread == nullptr) return 5;
  for (HANDLE t : {gWaveCallbackThread, gMixThread, gDevicePollThread}) SetThreadPriority(t, THREAD_PRIORITY_TIME_CRITICAL);
  gMixEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  gWaveQueueEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  gSceneRecallEvent = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  if (gMixEvent == nullptr || gWaveQueueEvent == nullptr || gSceneRecallEvent == nullptr) return 5;
  return 0;
}

void StopWorkerThread(HANDLE* thread, DWORD threadId, int32_t* stopFlag, HANDLE event) {
  if (*thread == nullptr) return;
  if (stopFlag != nullptr) {
    *stopFlag = 1;
    if (event != nullptr)
      SetEvent(event);
    else
      ResumeThread(*thread);
  } else {
    PostThreadMessage(threadId, TMU_QUIT, 0, 0);
    Sleep(1);
  }
  // A thread that was never resumed must still run its routine to see the stop flag.
  ResumeThread(*thread);
  DWORD code = STILL_ACTIVE;
  while (GetExitCodeThread(*thread, &code) && code == STILL_ACTIVE) Sleep(1);
  CloseHandle(*thread);
  *thread = nullptr;
}

void StopThreadsAndLocks() {
  SuspendCpuBlockThreads();
  StopWorkerThread(&gWaveCallbackThread, gWaveCallbackThreadId, &gWaveCallbackThreadStop, gWaveQueueEvent);
  StopWorkerThread(&gMixThread, gMixThreadId, &gMixThreadStop, gMixEvent);
  StopWorkerThread(&gDevicePollThread, gDevicePollThreadId, &gDevicePollThreadStop, nullptr);
  DeleteCriticalSections();
  for (HANDLE* event : {&gWaveQueueEvent, &gMixEvent, &gSceneRecallEvent}) {
    if (*event != nullptr) CloseHandle(*event);
    *event = nullptr;
  }
  timeEndPeriod(1);
}

// The warm-up pass of the engine threads before the message loop: the mix thread runs its
// first rounds with a stop reason pending, so it reports it once while the engine is stopped.
void StartEngineThreadsFirstPass() {
  gThreadWarmup = 1;
  gStopReason = ENGSTOP_REQUESTED;
  gEngineRunState = ENG_STOPPED;
  ResumeThread(gWaveCallbackThread);
  ResumeThread(gMixThread);
  ResumeEngineHelperThreads();
  Sleep(10);
  gStopReason = ENGSTOP_THREAD_WARMUP;
  Sleep(10);
  ParkEngineHelperThreads();
  gStopReason = ENGSTOP_NONE;
  gThreadWarmup = 0;
}

// ============================================================================================
// Mix thread
// ============================================================================================
void SignalMixEvent() {
  if (gMixEvent != nullptr) SetEvent(gMixEvent);
}

DWORD MixThreadProc(LPVOID) {
  while (!gMixThreadStop) {
    RunMixThreadRound();
    WaitForSingleObject(gMixEvent, INFINITE);
  }
  return 0;
}

void RunMixThreadRound() {
  if (!gShuttingDown) {
    ResumeCpuBlockThreads();
    if (!gThreadWarmup && gEngineRunState == ENG_RUNNING) RunEngineCycle();
  }
  SuspendCpuBlockThreads();
  if (gStopReason != ENGSTOP_NONE && !gStopReported) {
    gStopReported = 1;
    PostMainWindowMessage(WMU_ENGINE_STOP_REPORT, 0, 0);
  }
}

// ============================================================================================
// Wave-callback and device-poll threads
// ============================================================================================
// Hands every event the wave driver recorded to the buffer-done handling, in order; waits for
// the next when the ring is empty. Never parked.
DWORD WaveCallbackThreadProc(LPVOID) {
  while (!gWaveCallbackThreadStop) {
    if (ServiceWaveQueue() == 0) WaitForSingleObject(gWaveQueueEvent, INFINITE);
  }
  return 0;
}

// Every millisecond while devices run: the Pilvo positions. Parks itself on request.
DWORD DevicePollThreadProc(LPVOID) {
  while (!gDevicePollThreadStop) {
    if (!gShuttingDown) {
      gPollThreadActive = 1;
      if (!gThreadWarmup && gEngineRunState == ENG_RUNNING) PollPilvoDevices();
    }
    if (gDevicePollParkRequest) {
      gDevicePollParkRequest = 0;
      gPollThreadActive = 0;
      SuspendThread(GetCurrentThread());
    } else {
      Sleep(1);
    }
  }
  return 0;
}

void ResumeEngineHelperThreads() {
  gDevicePollParkRequest = 0;
  if (gDevicePollThread != nullptr) ResumeThread(gDevicePollThread);
}

void ParkEngineHelperThreads() {
  gDevicePollParkRequest = 1;
  if (gDevicePollThread == nullptr) return;  // no thread set (tests driving the engine by hand)
  while (std::atomic_ref<int32_t>(gPollThreadActive).load()) Sleep(1);
}

// ============================================================================================
// CPU-blocking threads
// ============================================================================================
// The spinners come with the thread set; without them there is nothing to resume or suspend.
void ResumeCpuBlockThreads() {}
void SuspendCpuBlockThreads() {}
