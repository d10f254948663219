// Storage of the scene table: one block of SceneRecords, 0xFF past the last scene so that every
// record there reads as the end record, grown in steps of 100 records.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "links/links.h"

SceneRecord* gSceneTable = nullptr;
uint32_t gSceneCapacity = 0;
uint32_t gSceneCount = 0;
uint32_t gNextSceneNumber = 1;

int32_t AllocSceneTable() {
  if (gSceneTable == nullptr) {
    gSceneTable = static_cast<SceneRecord*>(std::malloc(SCENE_TABLE_START * sizeof(SceneRecord)));
    if (gSceneTable == nullptr) return 5;
    gSceneCapacity = SCENE_TABLE_START;
  }
  gSceneCount = 0;
  gNextSceneNumber = 1;
  return 0;
}

void FreeSceneTable() {
  std::free(gSceneTable);
  gSceneTable = nullptr;
  gSceneCapacity = 0;
  gSceneCount = 0;
}

void ClearSceneTable() {
  if (gSceneTable != nullptr) std::memset(gSceneTable, 0xFF, static_cast<size_t>(gSceneCapacity) * sizeof(SceneRecord));
}

int32_t EnsureSceneCapacity(int mode, uint32_t index, int) {
  if (mode != 1) return 5;
  if (gSceneTable != nullptr && index + 1 < gSceneCapacity) return 0;
  if (index > 0x00FFFFFFu) return 5;
  const uint32_t capacity = index + SCENE_TABLE_START;
  auto* grown = static_cast<SceneRecord*>(std::realloc(gSceneTable, static_cast<size_t>(capacity) * sizeof(SceneRecord)));
  if (grown == nullptr) return 5;
  // New records read as end records.
  std::memset(grown + gSceneCapacity, 0xFF, static_cast<size_t>(capacity - gSceneCapacity) * sizeof(SceneRecord));
  gSceneTable = grown;
  gSceneCapacity = capacity;
  return 0;
}

// =============================================================================================
// The list rows: one per scene in table order, then "[End Of List]"; its selection is the
// current scene. Without the Scenes window's list (tests, start-up) a row of its own stands in.
// =============================================================================================
HWND gScenesList = nullptr;
namespace {
int32_t sRowWithoutList = -1;
}

void RefillSceneList() {
  if (gScenesList == nullptr) return;
  SendMessage(gScenesList, WM_SETREDRAW, FALSE, 0);
  SendMessage(gScenesList, LB_RESETCONTENT, 0, 0);
  for (uint32_t i = 0; gSceneTable != nullptr && i < gSceneCapacity && gSceneTable[i].used == 1; ++i) {
    char name[SCENE_NAME_CHARS];
    std::snprintf(name, sizeof(name), "%.127s", gSceneTable[i].name);
    SendMessage(gScenesList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  SendMessage(gScenesList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[End Of List]"));
  SendMessage(gScenesList, WM_SETREDRAW, TRUE, 0);
}

int32_t ReadSceneListSelection() {
  if (gScenesList != nullptr) return static_cast<int32_t>(SendMessage(gScenesList, LB_GETCURSEL, 0, 0));
  return sRowWithoutList;
}

int32_t GetSelectedSceneIndex() {
  const int32_t row = ReadSceneListSelection();
  if (row >= 0) return row;
  // A box would be relayed to a remote whose request runs: none then.
  if (!gExecutingRequest && !gSuppressRelayedBox)
    ShowMessageBox(gMainWindow, "No Currently Selected Item(s)!", "WARNING!", MB_ICON_EXCLAMATION_BOX, MBB_OK, -1, -1);
  return -1;
}

void SelectSceneRow(int row) {
  const bool valid = row >= 0 && static_cast<uint32_t>(row) <= gSceneCount;
  if (gScenesList != nullptr) SendMessage(gScenesList, LB_SETCURSEL, valid ? static_cast<WPARAM>(row) : static_cast<WPARAM>(-1), 0);
  else sRowWithoutList = valid ? row : -1;
}

void SelectNextScene() {
  if (gSceneCount == 0) return;
  const int32_t row = GetSelectedSceneIndex();
  if (row >= 0 && static_cast<uint32_t>(row) < gSceneCount) SelectSceneRow(row + 1);
}
