// The long-lived threads beside the UI thread and the events that wake them.
//
// Sections: thread set | CPU options | warm-up pass | mix thread | wave-callback and device-poll
// threads | engine helper parking | CPU-blocking threads | mouse-track, blink and display
// threads | UI worker thread | MIDI-control input and spare threads
#include <atomic>

#include "app/app.h"
#include "engine/engine.h"
#include "engine/mix/mix.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

// Creates the program's threads suspended, binds them to processors and takes them down again.
// Each loop paces itself by an event, a message, a sleep or by suspending itself. Threads talk
// through integer flags: a stop flag ends a loop, a park request asks it to suspend itself after
// its round, and an active flag shows whether it has done so. CreateThreadsAndLocks comes first,
// then StartEngineThreadsFirstPass runs the engine threads without mixing. Later the mix thread
// runs a cycle per event signal while blockers hold other processors. StopThreadsAndLocks halts
// the threads before it deletes their locks and events.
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
HANDLE gCpuBlockThread[3] = {};
DWORD gCpuBlockThreadId[3] = {};
int32_t gCpuBlockMaskAccepted[3] = {};
int32_t gCpuBlockRunning[3] = {};
HANDLE gMouseTrackThread = nullptr;
DWORD gMouseTrackThreadId = 0;
int32_t gMouseTrackThreadStop = 0;
int32_t gMouseTrackParkRequest = 0;
HANDLE gBlinkThread = nullptr;
DWORD gBlinkThreadId = 0;
int32_t gBlinkThreadStop = 0;
int32_t gBlinkParkRequest = 0;
int32_t gBlinkPhase = 0;
int32_t gBlinkCount = 0;
HANDLE gDisplayThread = nullptr;
DWORD gDisplayThreadId = 0;
int32_t gDisplayThreadStop = 0;
int32_t gDisplayParkRequest = 0;
int32_t gDisplayThreadActive = 0;
int32_t gDisplayTakeDcRequest = 0;
HANDLE gUiWorkerThread = nullptr;
DWORD gUiWorkerThreadId = 0;
HANDLE gMidiControlInThread = nullptr;
DWORD gMidiControlInThreadId = 0;
int32_t gMidiControlInThreadStop = 0;
HANDLE gSpareSuspendThread = nullptr;
DWORD gSpareSuspendThreadId = 0;
int32_t gSpareSuspendThreadStop = 0;
HANDLE gSpareTickThread = nullptr;
DWORD gSpareTickThreadId = 0;
int32_t gSpareTickThreadStop = 0;
int32_t gSpareTickParkRequest = 0;
HANDLE gSyncWatchThread = nullptr;
DWORD gSyncWatchThreadId = 0;
int32_t gSyncWatchThreadStop = 0;
int32_t gSyncWatchParkRequest = 0;
HANDLE gTouchPollThread = nullptr;
DWORD gTouchPollThreadId = 0;

HANDLE gMixEvent = nullptr;
HANDLE gWaveQueueEvent = nullptr;
HANDLE gSceneRecallEvent = nullptr;
// Counter ticks per second, or 0 when the query failed, so a reader must test it before dividing.
// The low half holds the same number as long as it fits in 32 bits, as 10,000,000 does.
uint64_t gQpcFrequency = 0;
uint32_t gQpcFrequencyLow = 0;
// The value 1 means one processor or an unknown set, and the affinity functions then leave
// everything alone.
DWORD_PTR gProcessAffinityMask = 1;
DWORD_PTR gSystemAffinityMask = 1;

namespace {
// Flags written by one thread and polled by another; no lock guards them.
int32_t Load(int32_t& flag) { return std::atomic_ref<int32_t>(flag).load(std::memory_order_acquire); }
// The release store pairs with the acquire load above: a thread that sees the new flag value also
// sees what the writer stored before it.
void Store(int32_t& flag, int32_t value) { std::atomic_ref<int32_t>(flag).store(value, std::memory_order_release); }

// Parks the calling thread when its park request is set; false when it kept running.
bool ParkOnRequest(int32_t& request) {
  if (!Load(request)) return false;
  // Cleared before the suspension, so that after a resume the thread runs whole rounds again and
  // does not park at once on the old request.
  Store(request, 0);
  SuspendThread(GetCurrentThread());
  return true;
}

// The parameter carries the index 0 to 2 itself, not a pointer. The cases need no break because a
// spinner does not come back.
DWORD CpuBlockThreadProc(LPVOID parameter) {
  switch (reinterpret_cast<intptr_t>(parameter)) {
    case 0: SpinCpuBlocker1();
    case 1: SpinCpuBlocker2();
    default: SpinCpuBlocker3();
  }
}

// Starting suspended lets the priority, the affinity and the global handles be in place before the
// routine runs its first instruction. Returns null when creation fails; CreateThreadsAndLocks
// checks for that once, at its end.
HANDLE NewThread(LPTHREAD_START_ROUTINE routine, LPVOID parameter, int priority, DWORD* id) {
  HANDLE thread = CreateThread(nullptr, 0, routine, parameter, CREATE_SUSPENDED, id);
  if (thread != nullptr) SetThreadPriority(thread, priority);
  return thread;
}
}  // namespace

// ============================================================================================
// Thread set: creation and shut-down
// ============================================================================================
int CreateThreadsAndLocks() {
  LARGE_INTEGER frequency;
  gQpcFrequency = QueryPerformanceFrequency(&frequency) ? static_cast<uint64_t>(frequency.QuadPart) : 0;
  gQpcFrequencyLow = static_cast<uint32_t>(gQpcFrequency);
  // Asks for one-millisecond timer resolution, on which the short sleeps of the polling loops
  // depend. StopThreadsAndLocks gives it back with the same argument, as the timer API requires.
  timeBeginPeriod(1);
  // Must precede the threads: the UI worker is resumed further down and enters gDisplayLock after
  // a redraw.
  CreateCriticalSections();
  if (!GetProcessAffinityMask(GetCurrentProcess(), &gProcessAffinityMask, &gSystemAffinityMask))
    gProcessAffinityMask = gSystemAffinityMask = 1;
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);

  // The stop flags are still 1 after an earlier StopThreadsAndLocks. Without this reset the loops
  // of a second start-up would leave at their first test.
  gWaveCallbackThreadStop = gMixThreadStop = gDevicePollThreadStop = 0;
  gMouseTrackThreadStop = gBlinkThreadStop = gDisplayThreadStop = gMidiControlInThreadStop = 0;
  gSpareSuspendThreadStop = gSpareTickThreadStop = gSyncWatchThreadStop = 0;
  gDevicePollParkRequest = gMouseTrackParkRequest = gBlinkParkRequest = gDisplayParkRequest = 0;
  gSpareTickParkRequest = gSyncWatchParkRequest = 0;
  gBlinkCount = gBlinkPhase = 0;
  gDisplayThreadActive = gDisplayTakeDcRequest = 0;

  constexpr int TC = THREAD_PRIORITY_TIME_CRITICAL;
  gWaveCallbackThread = NewThread(WaveCallbackThreadProc, nullptr, TC, &gWaveCallbackThreadId);
  gMixThread = NewThread(MixThreadProc, nullptr, TC, &gMixThreadId);
  gDevicePollThread = NewThread(DevicePollThreadProc, nullptr, TC, &gDevicePollThreadId);
  // The blockers never end (they spin until the process ends), so a later start-up in the
  // same process keeps the ones it has.
  for (intptr_t i = 0; i < 3; ++i)
    if (gCpuBlockThread[i] == nullptr)
      gCpuBlockThread[i] = NewThread(CpuBlockThreadProc, reinterpret_cast<LPVOID>(i), TC, &gCpuBlockThreadId[i]);
  gMouseTrackThread = NewThread(MouseTrackThreadProc, nullptr, THREAD_PRIORITY_NORMAL, &gMouseTrackThreadId);
  gBlinkThread = NewThread(BlinkThreadProc, nullptr, THREAD_PRIORITY_NORMAL, &gBlinkThreadId);
  gDisplayThread = NewThread(DisplayThreadProc, nullptr, THREAD_PRIORITY_ABOVE_NORMAL, &gDisplayThreadId);
  gUiWorkerThread = NewThread(UiWorkerThreadProc, nullptr, THREAD_PRIORITY_NORMAL, &gUiWorkerThreadId);
  // The one thread let go here. It needs time to create its message queue, since PostThreadMessage
  // fails for a thread that has none.
  if (gUiWorkerThread != nullptr) ResumeThread(gUiWorkerThread);
  gMidiControlInThread = NewThread(MidiControlInThreadProc, nullptr, THREAD_PRIORITY_HIGHEST, &gMidiControlInThreadId);
  gSpareSuspendThread = NewThread(SpareSuspendThreadProc, nullptr, TC, &gSpareSuspendThreadId);
  gSpareTickThread = NewThread(SpareTickThreadProc, nullptr, TC, &gSpareTickThreadId);
  gSyncWatchThread = NewThread(SyncWatchThreadProc, nullptr, THREAD_PRIORITY_NORMAL, &gSyncWatchThreadId);
  gTouchPollThread = NewThread(TouchPollThreadProc, nullptr, THREAD_PRIORITY_NORMAL, &gTouchPollThreadId);

  // Needs the handles from above, and also fills gCpuBlockMaskAccepted, without which no blocker
  // is ever resumed.
  SetThreadAffinities();

  // Auto-reset events: one signal frees one wait, and several signals during a round merge into a
  // single further round. The scene recall event starts signalled, so its first wait passes at
  // once.
  gMixEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  gWaveQueueEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  gSceneRecallEvent = CreateEvent(nullptr, FALSE, TRUE, nullptr);

  // A single missing handle fails the whole start-up with code 5. What was created stays in the
  // globals, and StopThreadsAndLocks can still take it down because it skips null handles.
  for (HANDLE h : {gWaveCallbackThread, gMixThread, gDevicePollThread, gCpuBlockThread[0], gCpuBlockThread[1],
                   gCpuBlockThread[2], gMouseTrackThread, gBlinkThread, gDisplayThread, gUiWorkerThread,
                   gMidiControlInThread, gSpareSuspendThread, gSpareTickThread, gSyncWatchThread,
                   gTouchPollThread, gMixEvent, gWaveQueueEvent, gSceneRecallEvent})
    if (h == nullptr) return 5;
  return 0;
}

// Ends one thread and returns only when it is gone, so the caller may then free what it used. With
// a stop flag, the flag is raised first and the thread woken afterwards, by its event if it waits
// on one, else by a resume. A null flag means a message loop, which ends on TMU_QUIT. The calling
// thread must not be the one being stopped, as it would wait for itself.
void StopWorkerThread(HANDLE* thread, DWORD threadId, int32_t* stopFlag, HANDLE event) {
  if (*thread == nullptr) return;
  if (stopFlag != nullptr) {
    Store(*stopFlag, 1);
    if (event != nullptr)
      SetEvent(event);
    else
      ResumeThread(*thread);
  } else {
    // HandleUiWorkerMessage answers this message with false, which breaks the loop in
    // UiWorkerThreadProc. Messages queued before it are handled first.
    PostThreadMessage(threadId, TMU_QUIT, 0, 0);
    Sleep(1);
  }
  // A thread that was never resumed must still run its routine to see the stop flag; a resume
  // that finds it running is kept for its next park, which then returns at once.
  ResumeThread(*thread);
  // The wait relies on the routines returning something other than STILL_ACTIVE; those in this
  // file return 0. It has no time limit, and the handle must stay open until it is over.
  DWORD code = STILL_ACTIVE;
  while (GetExitCodeThread(*thread, &code) && code == STILL_ACTIVE) Sleep(1);
  CloseHandle(*thread);
  *thread = nullptr;
}

// The blockers are suspended first, so that spinning time-critical threads do not take processor
// time from the loops that have to finish. They are not ended, and their handles are kept for a
// later start-up. The locks and events go last because the loops use them up to their final round.
void StopThreadsAndLocks() {
  SuspendCpuBlockThreads();
  StopWorkerThread(&gWaveCallbackThread, gWaveCallbackThreadId, &gWaveCallbackThreadStop, gWaveQueueEvent);
  StopWorkerThread(&gMouseTrackThread, gMouseTrackThreadId, &gMouseTrackThreadStop, nullptr);
  StopWorkerThread(&gBlinkThread, gBlinkThreadId, &gBlinkThreadStop, nullptr);
  StopWorkerThread(&gMixThread, gMixThreadId, &gMixThreadStop, gMixEvent);
  StopWorkerThread(&gDevicePollThread, gDevicePollThreadId, &gDevicePollThreadStop, nullptr);
  StopWorkerThread(&gDisplayThread, gDisplayThreadId, &gDisplayThreadStop, nullptr);
  StopWorkerThread(&gMidiControlInThread, gMidiControlInThreadId, &gMidiControlInThreadStop, nullptr);
  StopWorkerThread(&gSpareSuspendThread, gSpareSuspendThreadId, &gSpareSuspendThreadStop, nullptr);
  StopWorkerThread(&gSpareTickThread, gSpareTickThreadId, &gSpareTickThreadStop, nullptr);
  StopWorkerThread(&gUiWorkerThread, gUiWorkerThreadId, nullptr, nullptr);
  StopWorkerThread(&gSyncWatchThread, gSyncWatchThreadId, &gSyncWatchThreadStop, nullptr);
  if (gTouchPollThread != nullptr) {
    SuspendThread(gTouchPollThread);
    CloseHandle(gTouchPollThread);
    gTouchPollThread = nullptr;
  }
  // Each release happens once: the sections and events are gone after this, and the handles
  // are cleared so that nothing can use them again.
  DeleteCriticalSections();
  for (HANDLE* event : {&gWaveQueueEvent, &gMixEvent, &gSceneRecallEvent}) {
    if (*event != nullptr) CloseHandle(*event);
    *event = nullptr;
  }
  timeEndPeriod(1);
}

// ============================================================================================
// CPU options
// ============================================================================================
void SetProcessAffinity(DWORD_PTR mask) {
  if (gProcessAffinityMask == 1) return;
  SetProcessAffinityMask(GetCurrentProcess(), mask);
}

// A mask has one bit per processor: 1 is the first, 2 the second, 4 the third, 8 the fourth.
// Normally the three engine threads get the second processor and the others share the first. The
// calling thread is bound too, through GetCurrentThread, so the choice of caller matters.
void SetThreadAffinities() {
  if (gProcessAffinityMask == 1) return;
  const HANDLE engineThreads[] = {gWaveCallbackThread, gMixThread, gDevicePollThread};
  const HANDLE otherThreads[] = {GetCurrentThread(), gMouseTrackThread, gBlinkThread, gDisplayThread,
                                 gUiWorkerThread, gMidiControlInThread, gSpareSuspendThread,
                                 gSpareTickThread, gSyncWatchThread, gTouchPollThread};
  // Everything listed goes to the first processor. The blockers keep their old masks, which does
  // no harm because ResumeCpuBlockThreads tests the same preference.
  if (gPrefs.forceSingleCpu) {
    for (HANDLE t : engineThreads)
      if (t) SetThreadAffinityMask(t, 1);
    for (HANDLE t : otherThreads)
      if (t) SetThreadAffinityMask(t, 1);
    return;
  }
  for (HANDLE t : engineThreads)
    if (t) SetThreadAffinityMask(t, 2);
  for (HANDLE t : otherThreads)
    if (t) SetThreadAffinityMask(t, 1);
  // The blockers take the first, third and fourth processors and leave out the second, where the
  // engine threads run. Windows refuses a mask outside the process's set: with two processors,
  // masks 4 and 8 return 0, so only the first blocker is marked as accepted.
  const DWORD_PTR blockerMasks[3] = {1, 4, 8};
  for (int i = 0; i < 3; ++i)
    gCpuBlockMaskAccepted[i] = gCpuBlockThread[i] && SetThreadAffinityMask(gCpuBlockThread[i], blockerMasks[i]) != 0;
  SetMixWorkerAffinities();
}

// ============================================================================================
// Warm-up pass
// ============================================================================================
// The engine threads run their first rounds before the message loop with a stop reason
// pending, so the mix thread reports it once while the engine is stopped.
void StartEngineThreadsFirstPass() {
  // While this is set, the loops go round but skip mixing, device polling and meter drawing,
  // whatever the run state says.
  gThreadWarmup = 1;
  gStopReason = ENGSTOP_REQUESTED;
  gEngineRunState = ENG_STOPPED;
  ResumeThread(gWaveCallbackThread);
  ResumeThread(gMidiControlInThread);
  ResumeThread(gMixThread);
  // Set before the display thread is resumed, so that its first round fetches the device contexts
  // the meters are later drawn with.
  Store(gDisplayTakeDcRequest, 1);
  ResumeEngineHelperThreads();
  Sleep(10);
  gStopReason = ENGSTOP_THREAD_WARMUP;
  Sleep(10);
  // Returns only when the device-poll and display threads have finished their rounds, so neither
  // is still in its warm-up when the flag is dropped below.
  ParkEngineHelperThreads();
  // With the request cleared the thread keeps making rounds during the sleep. Setting it again
  // afterwards makes the thread suspend itself at the end of its current round.
  Store(gMouseTrackParkRequest, 0);
  ResumeThread(gMouseTrackThread);
  Sleep(10);
  Store(gMouseTrackParkRequest, 1);
  // Cleared last: with the reason left in place, the mix thread would have a stop to report
  // although nothing had stopped the engine.
  gStopReason = ENGSTOP_NONE;
  gThreadWarmup = 0;
}

// ============================================================================================
// Mix thread
// ============================================================================================
void SignalMixEvent() {
  // The event exists only between CreateThreadsAndLocks and StopThreadsAndLocks; outside that span
  // a signal is dropped.
  if (gMixEvent != nullptr) SetEvent(gMixEvent);
}

// The round comes before the wait, so the first resume runs one round without any signal. On
// shut-down the event only ends the wait, and the flag test then ends the loop.
DWORD MixThreadProc(LPVOID) {
  while (!Load(gMixThreadStop)) {
    RunMixThreadRound();
    WaitForSingleObject(gMixEvent, INFINITE);
  }
  return 0;
}

// One pass of the mix thread: blockers on, an engine cycle if the engine runs, blockers off, then
// the stop report. The suspension stands outside the shut-down test, so blockers still spinning
// when closing begins are stopped as well.
void RunMixThreadRound() {
  if (!gShuttingDown) {
    ResumeCpuBlockThreads();
    if (!gThreadWarmup && gEngineRunState == ENG_RUNNING) RunEngineCycle();
  }
  SuspendCpuBlockThreads();
  // gStopReported lets one message through per stop. Without it, each later round would post the
  // same stop again while the reason stays set.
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
  while (!Load(gWaveCallbackThreadStop)) {
    // The thread waits only after a pass that found nothing. A signal that arrives between that
    // pass and the wait stays set in the auto-reset event, so the wait returns at once and the
    // entry is not left lying.
    if (ServiceWaveQueue() == 0) WaitForSingleObject(gWaveQueueEvent, INFINITE);
  }
  return 0;
}

// Every millisecond while devices run: the Pilvo positions and the effects' position. Parks
// itself on request.
DWORD DevicePollThreadProc(LPVOID) {
  while (!Load(gDevicePollThreadStop)) {
    if (!gShuttingDown) {
      // Set again in each round, so a resumed thread counts as active as soon as it works.
      // ParkEngineHelperThreads waits for this flag to drop.
      Store(gPollThreadActive, 1);
      if (!gThreadWarmup && gEngineRunState == ENG_RUNNING) {
        PollPilvoDevices();
        BroadcastFxPosition(gSampleTime);
      }
    }
    if (Load(gDevicePollParkRequest)) {
      Store(gDevicePollParkRequest, 0);
      // Cleared only after the round's device work, so whoever reads 0 knows that the polling is
      // over, even if the suspension itself is still to come.
      Store(gPollThreadActive, 0);
      SuspendThread(GetCurrentThread());
    } else {
      Sleep(DEVICE_POLL_PERIOD_MS);
    }
  }
  return 0;
}

// ============================================================================================
// Engine helper parking
// ============================================================================================
void ResumeEngineHelperThreads() {
  // Requests come off before the resumes. A thread that was already parked when the last request
  // was made never consumed it, and would otherwise park again after a single round.
  Store(gDevicePollParkRequest, 0);
  Store(gDisplayParkRequest, 0);
  Store(gSpareTickParkRequest, 0);
  ResetEngineTimeStamps();
  if (gDevicePollThread != nullptr) ResumeThread(gDevicePollThread);
  if (gDisplayThread != nullptr) ResumeThread(gDisplayThread);
  if (gSmpteGeneratingMtc && gSpareTickThread != nullptr) ResumeThread(gSpareTickThread);
}

// Asks the helpers to suspend themselves instead of suspending them from outside, which could stop
// one while it holds a lock. Must not be called on the device-poll or display thread, which would
// wait for itself, nor with gDisplayLock held, since the display thread may need it to finish its
// round.
void ParkEngineHelperThreads() {
  Store(gDevicePollParkRequest, 1);
  Store(gDisplayParkRequest, 1);
  Store(gSpareTickParkRequest, 1);
  // Without the thread set (tests driving the engine by hand) there is nothing to wait for.
  if (gDevicePollThread == nullptr && gDisplayThread == nullptr) return;
  // Both active flags must read 0 in the same test. The spare tick thread is asked to park but not
  // waited for.
  while ((gDevicePollThread && Load(gPollThreadActive)) || (gDisplayThread && Load(gDisplayThreadActive)))
    Sleep(1);
}

// ============================================================================================
// CPU-blocking threads
// ============================================================================================
// Around each mix cycle: the spinners keep the other processors busy so that nothing else is
// scheduled there while the engine mixes. Never while Force Single CPU holds every thread on
// the first processor: a spinner there would starve the engine.
void ResumeCpuBlockThreads() {
  if (!gPrefs.forceCpuBlocking || gPrefs.forceSingleCpu || gSceneRampState != 0) return;
  // A blocker runs only if the process mask exceeds its threshold. Mask 3 (two processors) passes
  // 1 alone, mask 7 (three) passes 1 and 3, and mask 15 (four) passes all three.
  const DWORD_PTR thresholds[3] = {1, 3, 7};
  for (int i = 0; i < 3; ++i) {
    if (gProcessAffinityMask > thresholds[i] && gCpuBlockMaskAccepted[i] && gCpuBlockThread[i] &&
        !gCpuBlockRunning[i]) {
      ResumeThread(gCpuBlockThread[i]);
      // Windows counts suspensions, so resumes and suspensions must pair up. This flag keeps a
      // repeated call from adding a second suspension that one resume would not undo.
      gCpuBlockRunning[i] = 1;
    }
  }
}

void SuspendCpuBlockThreads() {
  for (int i = 0; i < 3; ++i) {
    if (gCpuBlockRunning[i]) {
      SuspendThread(gCpuBlockThread[i]);
      gCpuBlockRunning[i] = 0;
    }
  }
}

// ============================================================================================
// Mouse-track, blink and display threads
// ============================================================================================
DWORD MouseTrackThreadProc(LPVOID) {
  while (!Load(gMouseTrackThreadStop)) {
    if (!gShuttingDown) {
      TrackZoomMixerGrabScroll();
      TrackZoomMixerGrabFlick();
      TrackFullMixerGrabScroll();
      TrackFullMixerGrabFlick();
      TrackTouchMixerGrabScroll();
      TrackTouchMixerGrabFlick();
      TrackEpldMixerGrabScroll();
      TrackWideMixerGrabScroll();
      TrackMonFMixerGrabScroll();
      PollControlDrag();
      PollSmpteInputDrag();
    }
    // The park test follows the tracking, so a resume gives at least one round even if a new
    // request is already waiting.
    if (!ParkOnRequest(gMouseTrackParkRequest)) Sleep(MOUSE_TRACK_PERIOD_MS);
  }
  return 0;
}

// fetch_add returns the old count, so only the step from 0 to 1 resumes the thread. A second
// caller finds 1 and merely raises the count to 2, as the thread is already blinking.
void WakeBlinkThread() {
  if (std::atomic_ref<int32_t>(gBlinkCount).fetch_add(1) == 0 && gBlinkThread != nullptr) {
    Store(gBlinkParkRequest, 0);
    ResumeThread(gBlinkThread);
  }
}

DWORD BlinkThreadProc(LPVOID) {
  while (!Load(gBlinkThreadStop)) {
    if (!gShuttingDown) {
      // With nobody left to blink for, the thread asks itself to park. The round still draws once
      // before the request is honoured below.
      if (Load(gBlinkCount) <= 0) Store(gBlinkParkRequest, 1);
      gBlinkPhase = gBlinkPhase ? 0 : 1;
      EnterCriticalSection(&gBlinkLock);
      DrawSoloIndicator(gBlinkPhase);
      BlinkSyncLamp(gBlinkPhase);
      BlinkEngineLamp(gBlinkPhase);
      BlinkTouchPanelLatches(gBlinkPhase);
      LeaveCriticalSection(&gBlinkLock);
    }
    if (Load(gBlinkParkRequest)) {
      Store(gBlinkParkRequest, 0);
      // The phase flips before drawing, so starting from 0 makes the first round after a wake-up
      // draw phase 1 without delay.
      gBlinkPhase = 0;
      SuspendThread(GetCurrentThread());
    } else {
      Sleep(BLINK_PERIOD_MS);
    }
  }
  return 0;
}

namespace {
// The display thread's device contexts (gDisplayDcs: seven views and the main window, and the
// memory DC the meter painters select skin bitmaps into) and the windows they belong to.
HWND sDisplayWindows[MV_COUNT];

// Runs on the display thread by request, because Windows wants a window's device context released
// by the thread that got it. Calling it again replaces the whole set, for instance after windows
// were created anew. Views without a window get a null entry.
void TakeDisplayDcs() {
  // The order must match the MV_ indexes, since gDisplayDcs is read by them, as with MV_MAIN
  // below.
  const HWND windows[MV_COUNT] = {gFullView.window,  gZoomView.window,   gEpldView.window,
                                  gWideView.window,  gTouchView.window,  gTouchSectionView.window,
                                  gMonFView.window,  gMainWindow};
  EnterCriticalSection(&gDisplayLock);
  for (int i = 0; i < MV_COUNT; ++i) {
    // Released against the remembered window, because the view may have a different window by now.
    if (gDisplayDcs[i] != nullptr) ReleaseDC(sDisplayWindows[i], gDisplayDcs[i]);
    sDisplayWindows[i] = windows[i];
    gDisplayDcs[i] = windows[i] ? GetDC(windows[i]) : nullptr;
  }
  if (gDisplayMemoryDc != nullptr) DeleteDC(gDisplayMemoryDc);
  gDisplayMemoryDc = gDisplayDcs[MV_MAIN] ? CreateCompatibleDC(gDisplayDcs[MV_MAIN]) : nullptr;
  LeaveCriticalSection(&gDisplayLock);
}

void ReleaseDisplayDcs() {
  EnterCriticalSection(&gDisplayLock);
  for (int i = 0; i < MV_COUNT; ++i) {
    if (gDisplayDcs[i] != nullptr) ReleaseDC(sDisplayWindows[i], gDisplayDcs[i]);
    gDisplayDcs[i] = nullptr;
    sDisplayWindows[i] = nullptr;
  }
  if (gDisplayMemoryDc != nullptr) DeleteDC(gDisplayMemoryDc);
  gDisplayMemoryDc = nullptr;
  LeaveCriticalSection(&gDisplayLock);
}
}  // namespace

DWORD DisplayThreadProc(LPVOID) {
  while (!Load(gDisplayThreadStop)) {
    if (!gShuttingDown) {
      Store(gDisplayThreadActive, 1);
      // Served even during warm-up or with the engine stopped. Meters are not drawn in that round
      // but from the next one on.
      if (Load(gDisplayTakeDcRequest)) {
        Store(gDisplayTakeDcRequest, 0);
        TakeDisplayDcs();
      } else if (!gThreadWarmup && gEngineRunState == ENG_RUNNING) {
        UpdateMeterDisplays();
        UpdateCpuLoadDisplay();
      }
    }
    if (Load(gDisplayParkRequest)) {
      Store(gDisplayParkRequest, 0);
      Store(gDisplayThreadActive, 0);
      SuspendThread(GetCurrentThread());
    } else {
      Sleep(DISPLAY_PERIOD_MS);
    }
  }
  // Done here and not by the stopping thread, since the contexts belong to this one. gDisplayLock
  // still exists because StopThreadsAndLocks deletes the locks after this thread has ended.
  ReleaseDisplayDcs();
  Store(gDisplayThreadActive, 0);
  return 0;
}

// ============================================================================================
// UI worker thread
// ============================================================================================
void PostUiWorkerMessage(uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (gUiWorkerThreadId != 0) PostThreadMessage(gUiWorkerThreadId, message, wParam, lParam);
}

namespace {
// Called after the refresh, so the count includes the redraw in progress until it is done. It does
// not go below zero, even if a message arrives that nobody counted.
void OneRedrawLess(int32_t& pending) {
  EnterCriticalSection(&gDisplayLock);
  if (pending > 0) --pending;
  LeaveCriticalSection(&gDisplayLock);
}
}  // namespace

bool HandleUiWorkerMessage(uint32_t message, WPARAM wParam, LPARAM lParam) {
  // Tested before the shut-down flag; in the other order the quit message would be dropped too and
  // the thread would never end.
  if (message == TMU_QUIT || message == WM_QUIT) return false;
  if (gShuttingDown) return true;  // the close sequence began: work is dropped
  switch (message) {
    case TMU_REDRAW_FULL:
      RefreshFullMixer(static_cast<int>(wParam), static_cast<int>(lParam));
      OneRedrawLess(gFullView.pendingRedraws);
      break;
    case TMU_REDRAW_ZOOM:
      RefreshZoomMixer(static_cast<int>(wParam), static_cast<int>(lParam));
      OneRedrawLess(gZoomView.pendingRedraws);
      break;
    case TMU_CONTROL_OUT: RunControlOut(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam)); break;
    case TMU_REDRAW_TOUCH:
      RefreshTouchMixer(static_cast<int>(wParam), static_cast<int>(lParam));
      OneRedrawLess(gTouchView.pendingRedraws);
      break;
    case TMU_REDRAW_IOIH:
      RefreshIoihMixer(static_cast<int>(lParam));
      OneRedrawLess(gIoihView.pendingRedraws);
      break;
    case TMU_REDRAW_MONITOR_F:
      RefreshMonFMixer(static_cast<int>(lParam));
      OneRedrawLess(gMonFView.pendingRedraws);
      break;
    // Runs in turn with the redraws, so those queued behind it wait until the save returns.
    case TMU_AUTOSAVE: AutoSaveSession(); break;
    default: break;
  }
  return true;
}

DWORD UiWorkerThreadProc(LPVOID) {
  MSG msg;
  // Looking at the queue forces Windows to create it, so that messages can be posted to this
  // thread from here on.
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  // GetMessage gives 0 for WM_QUIT and -1 for an error, and both end the loop. Thread messages
  // have no window, hence the direct call instead of a dispatch.
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    if (!HandleUiWorkerMessage(msg.message, msg.wParam, msg.lParam)) break;
  }
  return 0;
}

// ============================================================================================
// MIDI-control input and spare threads
// ============================================================================================
// One round per resume: the MIDI-control input callbacks resume it.
DWORD MidiControlInThreadProc(LPVOID) {
  while (!Load(gMidiControlInThreadStop)) {
    if (!gShuttingDown)
      for (int port = 0; port < 3; ++port) ParseMidiControlInput(port);
    // The stop flag is read right after each resume, so StopWorkerThread can end the loop without
    // another parse.
    SuspendThread(GetCurrentThread());
  }
  return 0;
}

DWORD SpareSuspendThreadProc(LPVOID) {
  while (!Load(gSpareSuspendThreadStop)) SuspendThread(GetCurrentThread());
  return 0;
}

DWORD SpareTickThreadProc(LPVOID) {
  while (!Load(gSpareTickThreadStop))
    if (!ParkOnRequest(gSpareTickParkRequest)) Sleep(SPARE_TICK_PERIOD_MS);
  return 0;
}

DWORD SyncWatchThreadProc(LPVOID) {
  while (!Load(gSyncWatchThreadStop))
    if (!ParkOnRequest(gSyncWatchParkRequest)) Sleep(SYNC_WATCH_PERIOD_MS);
  return 0;
}
