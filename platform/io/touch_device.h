// The 3M MicroTouch device behind CreateFile (see win32_touch.h).
#pragma once

#include "win32.h"

namespace kuv::io {

bool IsTouchDeviceName(LPCSTR name);
HANDLE OpenTouchDevice();

}  // namespace kuv::io
