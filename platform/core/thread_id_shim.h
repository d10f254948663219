// Temporary: the calling thread's id until the threads area provides GetCurrentThreadId.
#pragma once

#include "win32_base.h"

DWORD GetCurrentThreadId();
