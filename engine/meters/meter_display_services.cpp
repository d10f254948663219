// The display thread's meter pass. The meter painters come with the meter display work; the
// pass takes the display lock like the painters will, and paints nothing yet.
#include "app/app.h"
#include "engine/engine.h"

void UpdateMeterDisplays() {
  EnterCriticalSection(&gDisplayLock);
  LeaveCriticalSection(&gDisplayLock);
}
