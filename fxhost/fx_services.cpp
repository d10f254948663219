// Effect hosting as start-up, shut-down and the main window use it. The plug-in loader, the
// patches and the FX windows' contents come with the effect-hosting work: the list is checked
// so that an unreadable one still refuses to start, and the windows exist hidden.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "model/model.h"

HWND gFxChoicesWindow = nullptr, gFxPrePatchesWindow = nullptr, gFxPostPatchesWindow = nullptr,
     gFxSoloPatchesWindow = nullptr;

int32_t LoadFxPlugins() {
  if (CreateHostRecord() != 0) return 5;
  gHostRecord->requestWindow = reinterpret_cast<uintptr_t>(gHelperWindow);
  gHostRecord->uiFont = reinterpret_cast<uintptr_t>(gUiFont);
  char path[MAX_PATH];
  int n = std::snprintf(path, sizeof(path), "%sKUV_Fx_Native.ini", gNativePlugInFolder);
  if (n <= 0 || n >= MAX_PATH) return 3;
  DWORD attributes = GetFileAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return 3;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return 3;
  std::fclose(f);
  return 0;
}

void UnloadFxPlugins() { FreeHostRecord(); }
LRESULT HandleFxHostRequest(WPARAM, LPARAM) {
  EnterCriticalSection(&gFxRequestLock);
  LeaveCriticalSection(&gFxRequestLock);
  return 0;
}
void BroadcastFxPosition(uint32_t) {}
void NotifyFxUiDisabled() {}
void NotifyFxUiEnabled() {}

namespace {
int32_t CreateFxWindow(HWND* window, const char* className, const char* title, int x) {
  if (*window != nullptr) return 0;
  *window = CreateWindowEx(0, className, title, WS_POPUP, x, 120, 300, 400, gMainWindow, nullptr, gInstance, nullptr);
  return *window != nullptr ? 0 : 2;
}
void DestroyFxWindow(HWND* window) {
  if (*window != nullptr && IsWindow(*window)) DestroyWindow(*window);
  *window = nullptr;
}
}  // namespace

int32_t CreateFxChoicesWindow() { return CreateFxWindow(&gFxChoicesWindow, "KUV_FXCHOICES", "FX Choices", 0); }
int32_t CreateFxPrePatchesWindow() { return CreateFxWindow(&gFxPrePatchesWindow, "KUV_FXPREPATCHES", "FX Pre Patches", 300); }
int32_t CreateFxPostPatchesWindow() { return CreateFxWindow(&gFxPostPatchesWindow, "KUV_FXPSTPATCHES", "FX Post Patches", 600); }
int32_t CreateFxSoloPatchesWindow() { return CreateFxWindow(&gFxSoloPatchesWindow, "KUV_FXSOLOPATCHES", "FX Solo Patches", 900); }
void DestroyFxChoicesWindow() { DestroyFxWindow(&gFxChoicesWindow); }
void DestroyFxPrePatchesWindow() { DestroyFxWindow(&gFxPrePatchesWindow); }
void DestroyFxPostPatchesWindow() { DestroyFxWindow(&gFxPostPatchesWindow); }
void DestroyFxSoloPatchesWindow() { DestroyFxWindow(&gFxSoloPatchesWindow); }

LRESULT FxChoicesWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT FxPrePatchesWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT FxPostPatchesWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT FxSoloPatchesWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT DirXPropertyPageWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT VstPropertyPageWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

namespace {
// An available effect in the slot (the end mark stops the walk).
template <typename Slot>
bool AnyAvailable(const Slot (&slots)[FX_PATCH_SLOTS]) {
  for (const Slot& s : slots) {
    if (s.choice < 0) return false;
    if (s.choice < FX_UNAVAILABLE && s.choice < gFxChoiceCount) return true;
  }
  return false;
}
}  // namespace

void StartAllFx(int32_t runMode, uint32_t samplePosition, uint32_t origin) {
  (void)runMode;
  (void)origin;
  if (gHostRecord != nullptr) {
    gHostRecord->sampleRate = static_cast<int32_t>(gEngineRate);
    gHostRecord->bitDepth = gEngineBits;
    gHostRecord->channelsPerFrame = 2;
    gHostRecord->bytesPerSample = 4;
    gHostRecord->blockStartSample = static_cast<int32_t>(samplePosition);
  }
  for (int m = 0; m < FX_MIXERS; ++m)
    for (int c = 0; c < FX_CHANNELS; ++c) {
      gFxPrePatches[m][c].started = AnyAvailable(gFxPrePatches[m][c].slot) ? 1 : 0;
      gFxPostPatches[m][c].started = AnyAvailable(gFxPostPatches[m][c].slot) ? 1 : 0;
    }
  for (FxSoloPatch& p : gFxSoloPatches) p.started = AnyAvailable(p.slot) ? 1 : 0;
}

// Stopping is the stop command to every started effect; the patches keep their flags.
void StopAllFx() {}

// ---- Choices in use and the file map (the least the mix files need of them) ------------------
int32_t gFxUseCount[FX_MAX_CHOICES];
int32_t gFxUseList[FX_MAX_CHOICES + 1] = {-1};
uint32_t gFxUseListLength = 0;
int32_t gFileFxMap[FX_MAX_CHOICES];
char gFileFxNames[FX_MAX_CHOICES][FX_NAME_CHARS];

void ResetFxUseList() {
  std::memset(gFxUseCount, 0, sizeof(gFxUseCount));
  gFxUseList[0] = -1;
  gFxUseListLength = 0;
}

void RetainFxChoice(int32_t choice) {
  if (choice < 0 || choice >= FX_MAX_CHOICES) return;  // unavailable choices are not counted
  if (gFxUseCount[choice]++ != 0) return;
  gFxUseList[gFxUseListLength++] = choice;
  gFxUseList[gFxUseListLength] = -1;
}

namespace {
void ClearPatchesOfMixer(int mixer) {
  for (int c = 0; c < FX_CHANNELS; ++c) {
    ClearPrePatch(mixer, c, 1);
    ClearPostPatch(mixer, c, 1);
  }
}
}  // namespace

void ClearAllFxPatches() {
  for (int m = 0; m < FX_MIXERS; ++m) ClearPatchesOfMixer(m);
  for (FxSoloPatch& p : gFxSoloPatches) {
    for (FxSoloSlot& s : p.slot) s = FxSoloSlot{-1, -1, 0};
    p.started = 0;
  }
  for (int i = 0; i < FX_MAX_CHOICES; ++i) {
    gFileFxMap[i] = i;
    gFileFxNames[i][0] = '\0';
  }
  ResetFxUseList();
  gSessionModified = 1;
}

void ClearMixerFxPatches(int mixer) {
  if (mixer < 0 || mixer >= FX_MIXERS) return;
  ClearPatchesOfMixer(mixer);
  gSessionModified = 1;
}
