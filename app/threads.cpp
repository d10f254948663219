// The long-lived threads beside the UI thread and the events that wake them.
#include "app/app.h"
#include "engine/engine.h"

int32_t gShuttingDown = 0;
int32_t gThreadWarmup = 0;
int32_t gMixThreadStop = 0;

// ============================================================================================
// Mix thread
// ============================================================================================
void SignalMixEvent() {}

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
