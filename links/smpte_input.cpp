// The SMPTE time entry popup.
#include "links/links.h"

// Holds the state shared with callers of the time entry; the entry itself reports 1, cancelled, at
// once, so a caller keeps its old time.
SmpteEditRecord gSmpteEdit = {};
SmpteLocks gSmpteLocks = {};
int32_t gSubframeLockFixed = 0;
int32_t gSmpteAutoAdvance = 0;
char gSmpteInputTitle[41] = "";
HWND gSmpteInputWindow = nullptr;

int InputSmpteTime(HWND, int, int) { return 1; }
LRESULT SmpteInputWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}
void DestroySmpteInputWindow() {}
void PollSmpteInputDrag() {}
