/*
 * Empty bodies for the editor-window calls; the property page's window procedure leaves every
 * message to DefWindowProc.
 */
#include "fxhost/vst_host.h"
void OpenVstEditorWindow(int32_t, int32_t, HWND) {}
void CloseVstEditorWindow(int32_t) {}
void DestroyVstEditorWindow(int32_t) {}
void DrawVstBypassButton(int32_t, int) {}
LRESULT VstPropertyPageWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
