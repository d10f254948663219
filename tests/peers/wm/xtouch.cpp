// kuv_xtouch: shows, through the platform layer on the X server of DISPLAY, a window registered
// for touch, and ends with status 0 once the server holds the layer's selection of XInput2 touch
// events on it; 1 when that does not happen within ten seconds, 3 when the X display is not in use.
#include <cstdlib>
#include <cstring>

#include "win32.h"
#include "win32_display_testing.h"

int main() {
  setenv("KUV_DISPLAY", "x11", 1);
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "KuvXTouch";
  if (!RegisterClass(&wc)) return 1;
  HWND window = CreateWindowEx(0, "KuvXTouch", "Touch", WS_POPUP | WS_VISIBLE, 40, 60, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  if (window == nullptr || !RegisterTouchWindow(window, 0)) return 1;
  if (std::strcmp(KuvDisplayName(), "x11") != 0) return 3;
  for (int tries = 0; tries < 100; ++tries) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    KuvDisplayFlush(1000);
    if (KuvDisplayWindowSelectsTouches(window)) return 0;
    Sleep(100);
  }
  return 1;
}
