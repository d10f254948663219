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
