// Shared names of the application frame: the program-wide locks and start-up state.
#pragma once

#include <cstdint>

#include "win32.h"

// ---- Critical sections, created at start-up and deleted at shut-down ------------------------
extern CRITICAL_SECTION gWaveQueueLock;    // wave-device callback ring, write side
extern CRITICAL_SECTION gAudioBufferLock;  // device buffers and ring positions
extern CRITICAL_SECTION gDisplayLock;      // view rendering, redraw counts, meter drawing
extern CRITICAL_SECTION gFxInstanceLock;   // effect instance list, position broadcasts
extern CRITICAL_SECTION gFxPatchLock;      // effect patch chains
extern CRITICAL_SECTION gFxRequestLock;    // one plug-in request at a time
extern CRITICAL_SECTION gDibBlitLock;      // the DIB blitter
extern CRITICAL_SECTION gGdiLock;          // UI blits while the engine is live (innermost)
extern CRITICAL_SECTION gFaderGangLock;    // fader drags with gangs, MIDI continuous values
extern CRITICAL_SECTION gControlOutLock;   // MIDI control-out matching and sending
extern CRITICAL_SECTION gNetSendLock;      // console-network sends and socket closes
extern CRITICAL_SECTION gBlinkLock;        // blink-phase redraws and the sync lamp
extern CRITICAL_SECTION gSceneLock;        // scene table and autosave write
extern CRITICAL_SECTION gParamWriteLock;   // channel parameter writes and switch broadcasts
extern CRITICAL_SECTION gSessionFileLock;  // session and template reads and writes

// Step of CreateThreadsAndLocks / StopThreadsAndLocks: every critical section above.
void CreateCriticalSections();
void DeleteCriticalSections();

extern int32_t gStartupComplete;  // start-up has opened the sync devices and lists

// ---- Messages posted to the main window from other threads ----------------------------------
constexpr uint32_t WMU_ENGINE_STOP_REPORT = 1024;  // the mix thread reports a pending stop
constexpr uint32_t WMU_ASIO_RESET = 1036;          // the ASIO driver asks for a reset
constexpr uint32_t WMU_FORCE_ENGINE_STOP = 1041;   // wParam: stop reason
constexpr uint32_t WMU_CLEAR_METERS = 1042;        // processing lists were rebuilt
constexpr uint32_t WMU_SCENE_RAMP_STEP = 1054;     // scene ramps are active

// Posts to the main window; before it exists (and in tests) the post reaches the seam.
void PostMainWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam);
extern void (*gPostMainWindowHook)(uint32_t message, WPARAM wParam, LPARAM lParam);

// ---- Program folder ---------------------------------------------------------------------------
// Folder of the program file with a trailing separator; empty until start-up sets it.
extern char gProgramFolder[MAX_PATH];

// ---- Threads ------------------------------------------------------------------------------------
extern int32_t gShuttingDown;   // the close sequence began: thread bodies skip their work
extern int32_t gThreadWarmup;   // the warm-up pass runs: no engine work
extern int32_t gMixThreadStop;  // stop flag of the mix thread
extern HANDLE gMixThread;
extern DWORD gMixThreadId;
extern HANDLE gWaveCallbackThread;
extern DWORD gWaveCallbackThreadId;
extern int32_t gWaveCallbackThreadStop;
extern HANDLE gDevicePollThread;
extern DWORD gDevicePollThreadId;
extern int32_t gDevicePollThreadStop;
extern int32_t gDevicePollParkRequest;
extern HANDLE gMixEvent;          // auto-reset; set once per audio block, by a stop request, at shut-down
extern HANDLE gWaveQueueEvent;    // auto-reset; wakes the wave-callback thread
extern HANDLE gSceneRecallEvent;  // auto-reset, initially set; one scene recall at a time
extern uint64_t gQpcFrequency;    // performance-counter frequency read at start-up

// Messages of the UI worker thread.
constexpr uint32_t TMU_QUIT = 1124;

// Start-up and shut-down steps: locks, threads (created suspended) and events. 0 or 5 (memory).
int CreateThreadsAndLocks();
void StopThreadsAndLocks();
// Ends one thread: sets its stop flag and wakes it (event, else resume), or posts TMU_QUIT
// without a flag; waits for it to end and closes the handle.
void StopWorkerThread(HANDLE* thread, DWORD threadId, int32_t* stopFlag, HANDLE event);
void StartEngineThreadsFirstPass();
DWORD MixThreadProc(LPVOID parameter);
DWORD WaveCallbackThreadProc(LPVOID parameter);
DWORD DevicePollThreadProc(LPVOID parameter);
// The device paths start and stop the device-poll thread (and the display thread) with the
// devices. Parking waits until the thread has parked itself.
void ResumeEngineHelperThreads();
void ParkEngineHelperThreads();
// Wakes the mix thread (sets gMixEvent).
void SignalMixEvent();
// One round of the mix thread's body before its wait: the cycle, then the stop report.
void RunMixThreadRound();
void ResumeCpuBlockThreads();
void SuspendCpuBlockThreads();
