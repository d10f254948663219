// Threads, locks, events and time.
#pragma once

#include "win32_base.h"

// ---- Critical sections: recursive, priority-inheriting ----
struct CRITICAL_SECTION {
  alignas(16) unsigned char opaque[64];  // the backend's mutex lives here
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
