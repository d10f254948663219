// The program-wide critical sections.
#include "app/app.h"

// Holds the locks that threads and windows share, and creates and deletes them as one set. A flag
// records whether the set exists, which makes repeated calls of either function harmless. The flag
// itself is unguarded, so both calls belong where no other thread uses the locks.
CRITICAL_SECTION gWaveQueueLock;
CRITICAL_SECTION gAudioBufferLock;
CRITICAL_SECTION gDisplayLock;
CRITICAL_SECTION gFxInstanceLock;
CRITICAL_SECTION gFxPatchLock;
CRITICAL_SECTION gFxRequestLock;
CRITICAL_SECTION gDibBlitLock;
CRITICAL_SECTION gGdiLock;
CRITICAL_SECTION gFaderGangLock;
CRITICAL_SECTION gControlOutLock;
CRITICAL_SECTION gNetSendLock;
CRITICAL_SECTION gBlinkLock;
CRITICAL_SECTION gSceneLock;
CRITICAL_SECTION gParamWriteLock;
CRITICAL_SECTION gSessionFileLock;

int32_t gStartupComplete = 0;

namespace {
// A new lock must also be entered here, or it would be used without being initialised.
CRITICAL_SECTION* const kLocks[] = {
    &gWaveQueueLock, &gAudioBufferLock, &gDisplayLock, &gFxInstanceLock, &gFxPatchLock,
    &gFxRequestLock, &gDibBlitLock,     &gGdiLock,     &gFaderGangLock,  &gControlOutLock,
    &gNetSendLock,   &gBlinkLock,       &gSceneLock,   &gParamWriteLock, &gSessionFileLock,
};
bool sLocksCreated = false;
}  // namespace

void CreateCriticalSections() {
  if (sLocksCreated) return;
  for (CRITICAL_SECTION* cs : kLocks) InitializeCriticalSection(cs);
  sLocksCreated = true;
}

void DeleteCriticalSections() {
  if (!sLocksCreated) return;
  for (CRITICAL_SECTION* cs : kLocks) DeleteCriticalSection(cs);
  sLocksCreated = false;
}

bool CriticalSectionsCreated() { return sLocksCreated; }
