// The FX windows as start-up, shut-down and the main window use them (they exist hidden; their
// lists come with the FX windows), and the DirectX and VST hosts as the dispatcher calls them.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"

HWND gFxChoicesWindow = nullptr, gFxPrePatchesWindow = nullptr, gFxPostPatchesWindow = nullptr,
     gFxSoloPatchesWindow = nullptr;

// The patch windows' lists come with the FX windows.
void RefreshFxPatchLists(int) {}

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

void LoadFxGroups() {}
void RefillFxChoicesList() {}
