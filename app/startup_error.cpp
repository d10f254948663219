// The text of a start-up failure and its report with the system's message box: the program's
// own box needs the skin and the windows, which may be what failed.
#include <cstdio>

#include "app/app.h"

void LoadStartupErrorText(int error, char* text, int size) {
  if (LoadString(gInstance, static_cast<UINT>(error), text, size) <= 0)
    std::snprintf(text, static_cast<size_t>(size), "Start-up error %d", error);
}

void ShowStartupError(const char* text) {
  MessageBoxA(nullptr, text, "WARNING!", MB_TOPMOST | MB_TASKMODAL | MB_ICONERROR);
}
