// The scene table and the Scenes window as start-up and shut-down allocate and create them.
// Scene files and recall come with the scene work.
#include <algorithm>
#include <new>

#include "app/app.h"
#include "files/files.h"

HWND gScenesWindow = nullptr;

namespace {
constexpr size_t SCENE_TABLE_BYTES = 1000 * 64;
uint8_t* sSceneTable = nullptr;
}  // namespace

int32_t AllocSceneTable() {
  if (sSceneTable == nullptr) sSceneTable = new (std::nothrow) uint8_t[SCENE_TABLE_BYTES];
  return sSceneTable != nullptr ? 0 : 5;
}

void ClearSceneTable() {
  if (sSceneTable != nullptr) std::fill(sSceneTable, sSceneTable + SCENE_TABLE_BYTES, 0);
}

void FreeSceneTable() {
  delete[] sSceneTable;
  sSceneTable = nullptr;
}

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

void RecallScene(int, int, int) {}
void SelectNextScene() {}
