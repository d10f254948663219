// The long-lived threads beside the UI thread and the events that wake them.
#include "app/app.h"
#include "engine/engine.h"

int32_t gShuttingDown = 0;
int32_t gThreadWarmup = 0;
int32_t gMixThreadStop = 0;

HANDLE gMixThread = nullptr;
DWORD gMixThreadId = 0;
HANDLE gMixEvent = nullptr;
HANDLE gWaveQueueEvent = nullptr;
HANDLE gSceneRecallEvent = nullptr;
uint64_t gQpcFrequency = 0;

// ============================================================================================
// Thread set: creation and shut-down
// ============================================================================================
// The critical sections, the mix thread (suspended, time critical) and the three events. The
// other long-lived threads join this set with the application frame.
int CreateThreadsAndLocks() {
  LARGE_INTEGER frequency;
  gQpcFrequency = QueryPerformanceFrequency(&frequency) ? static_cast<uint64_t>(frequency.QuadPart) : 0;
  timeBeginPeriod(1);
  CreateCriticalSections();
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  gMixThreadStop = 0;
  gMixThread = CreateThread(nullptr, 0, MixThreadProc, nullptr, CREATE_SUSPENDED, &gMixThreadId);
  if (gMixThread == nullptr) return 5;
  SetThreadPriority(gMixThread, THREAD_PRIORITY_TIME_CRITICAL);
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
  StopWorkerThread(&gMixThread, gMixThreadId, &gMixThreadStop, gMixEvent);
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
  ResumeThread(gMixThread);
  Sleep(10);
  gStopReason = ENGSTOP_THREAD_WARMUP;
  Sleep(10);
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
// CPU-blocking threads
// ============================================================================================
// The spinners come with the thread set; without them there is nothing to resume or suspend.
void ResumeCpuBlockThreads() {}
void SuspendCpuBlockThreads() {}
