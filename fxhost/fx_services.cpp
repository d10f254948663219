// The DirectX host as the dispatcher calls it (no filters are found yet).
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"

LRESULT DirXPropertyPageWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

// ---- DirectX host: no filters are found, so no choice reaches it ----
void InitDirectXHost() {}
void ReleaseDirectXHost() {}
void StartDirectXInstance(int32_t) {}
void StopDirectXInstance(int32_t) {}
void OpenDirectXPropertyWindow(int32_t, int32_t, HWND) {}
void CreateDirectXInstance(int32_t) {}
void DestroyDirectXInstance(int32_t) {}
void SetDirectXState(int32_t, int32_t, int32_t, const void*) {}
void GetDirectXState(int32_t, int32_t, void*) {}
void OnDirectXSampleRate(int32_t, int32_t) {}
void OnDirectXBitDepth(int32_t, int32_t) {}
void SetDirectXWindowsEnabled(int32_t, int) {}
void ProcessDirectXBlock(int32_t, void*) {}
