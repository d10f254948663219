// The calling thread's last-error code.
#include "win32.h"

static thread_local DWORD tLastError = ERROR_SUCCESS;

DWORD GetLastError() { return tLastError; }

void SetLastError(DWORD code) { tLastError = code; }
