// The scene table and the Scenes window as start-up and shut-down allocate and create them.
#include "app/app.h"
#include "files/files.h"

HWND gScenesWindow = nullptr;

int32_t CreateScenesWindow() {
  if (gScenesWindow != nullptr) return 0;
  gScenesWindow = CreateWindowEx(0, "KUV_SCENES", "Scenes", WS_POPUP, 100, 100, 400, 500, gMainWindow, nullptr,
                                 gInstance, nullptr);
  return gScenesWindow != nullptr ? 0 : 2;
}

void DestroyScenesWindow() {
  if (gScenesWindow != nullptr && IsWindow(gScenesWindow)) DestroyWindow(gScenesWindow);
  gScenesWindow = nullptr;
}

LRESULT ScenesWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}
