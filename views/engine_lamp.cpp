// The engine lamp of the main window's button bar blinks after a session or a mix template was
// opened, until the engine is started (or the lamp is clicked, or the session closed).
#include <atomic>

#include "app/app.h"
#include "app/ui/ui.h"
#include "views/views.h"

int32_t gEngineLampBlinking = 0;

void StartEngineLampBlink() {
  if (gEngineLampBlinking) return;
  gEngineLampBlinking = 1;
  WakeBlinkThread();
}

void StopEngineLampBlink() {
  if (!gEngineLampBlinking) return;
  EnterCriticalSection(&gBlinkLock);
  gEngineLampBlinking = 0;
  DrawEngineLamp(0);
  LeaveCriticalSection(&gBlinkLock);
  std::atomic_ref<int32_t> users(gBlinkCount);
  int32_t now = users.load();
  while (now > 0 && !users.compare_exchange_weak(now, now - 1)) {
  }
}

// One blink step, under gBlinkLock on the blink thread.
void BlinkEngineLamp(int lit) {
  if (!gEngineLampBlinking) return;
  DrawEngineLamp(lit);
}
