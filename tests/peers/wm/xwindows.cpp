// kuv_xwindows FIRST SECOND TRIGGER: shows, through the platform layer on the X server of
// DISPLAY, a top-level window titled FIRST and a tool window (a popup) titled "Popup"; once the
// file TRIGGER exists it renames the first window SECOND; it ends when that window gets
// WM_CLOSE (exit status 0) or after a minute (status 1).
#include <cstdio>
#include <cstdlib>

#include "win32.h"

namespace {
bool sClosed = false;
LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CLOSE) {
    sClosed = true;
    return 0;
  }
  return DefWindowProc(w, m, wp, lp);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kuv_xwindows FIRST SECOND TRIGGER\n");
    return 2;
  }
  setenv("KUV_DISPLAY", "x11", 1);
  WNDCLASS wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "KuvXWindows";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  if (!RegisterClass(&wc)) return 1;
  HWND main = CreateWindowEx(0, "KuvXWindows", argv[1], WS_POPUP | WS_VISIBLE, 40, 60, 300, 90, nullptr, nullptr,
                             nullptr, nullptr);
  HWND popup = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "KuvXWindows", "Popup", WS_POPUP | WS_VISIBLE, 400, 60,
                              120, 60, main, nullptr, nullptr, nullptr);
  if (main == nullptr || popup == nullptr) return 1;
  bool renamed = false;
  for (int ms = 0; ms < 60000 && !sClosed; ms += 10) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    if (!renamed) {
      if (std::FILE* f = std::fopen(argv[3], "r")) {
        std::fclose(f);
        SetWindowText(main, argv[2]);
        renamed = true;
      }
    }
    Sleep(10);
  }
  return sClosed ? 0 : 1;
}
