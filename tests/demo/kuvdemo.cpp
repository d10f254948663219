// A small program that shows the platform layer on a display: a main window with a caption
// (drag it to move it) showing text, two bitmaps from a resource archive, a moving rectangle,
// a mark where it was last clicked and the last key; and a topmost window counting clicks.
//
//   kuvdemo                  runs until the main window is closed or Esc is pressed
//   kuvdemo --smoke FILE     draws a fixed scene, clicks the main window (through the display
//                            server under X11), and writes the main window's pixels as seen
//                            on the display to FILE (BMP); exit status 0 on success
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "win32.h"
#include "win32_display_testing.h"
#include "win32_gdi_testing.h"
#include "win32_testing.h"

namespace {

constexpr int kMainX = 40, kMainY = 40, kMainW = 360, kMainH = 240;
constexpr UINT_PTR kMoveTimer = 1;

struct DemoState {
  HMODULE archive = nullptr;
  HBITMAP checker = nullptr, gradient = nullptr;
  HFONT font = nullptr;
  int rectX = 10;
  POINT lastClick{-1, -1};
  int clicks = 0;
  char lastKey[64] = "no key yet";
  HWND main = nullptr, topmost = nullptr;
};
DemoState gDemo;

// A bitmap as BMP data, from a pixel function.
std::vector<BYTE> MakeBmp(int w, int h, DWORD (*pixel)(int, int)) {
  std::vector<DWORD> px((size_t)w * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) px[(size_t)y * w + x] = pixel(x, y);
  std::vector<BYTE> file;
  KuvEncodeBmp(px.data(), w, h, file);
  return file;
}

// Writes a two-bitmap archive next to the output and opens it as a data library.
bool OpenArchive(const std::string& path) {
  auto checker = MakeBmp(16, 16, [](int x, int y) -> DWORD { return ((x / 4 + y / 4) & 1) ? 0x202060u : 0xE0E0F0u; });
  auto gradient = MakeBmp(48, 16, [](int x, int y) -> DWORD { return (DWORD)((x * 5) << 16 | (y * 15) << 8 | 0x40); });
  KUV_ARCHIVE_ITEM items[] = {
      {RT_BITMAP, "CHECKER", checker.data(), (DWORD)checker.size()},
      {RT_BITMAP, "GRADIENT", gradient.data(), (DWORD)gradient.size()},
  };
  if (!KuvWriteResourceArchive(path.c_str(), items, 2)) return false;
  gDemo.archive = LoadLibraryEx(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!gDemo.archive) return false;
  gDemo.checker = LoadBitmap(gDemo.archive, "CHECKER");
  gDemo.gradient = LoadBitmap(gDemo.archive, "GRADIENT");
  return gDemo.checker && gDemo.gradient;
}

void DrawBitmap(HDC hdc, HBITMAP bm, int x, int y) {
  BITMAP info;
  GetObject(bm, sizeof info, &info);
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, bm);
  BitBlt(hdc, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

// The moving rectangle's lane, drawn through a window DC outside any paint cycle.
void DrawLane(HDC hdc) {
  RECT lane{0, 180, kMainW, 200};
  FillRect(hdc, &lane, (HBRUSH)GetStockObject(WHITE_BRUSH));
  RECT box{gDemo.rectX, 182, gDemo.rectX + 30, 198};
  HBRUSH br = CreateSolidBrush(RGB(200, 40, 40));
  FillRect(hdc, &box, br);
  DeleteObject(br);
}

void PaintMain(HWND hwnd, HDC hdc) {
  RECT client;
  GetClientRect(hwnd, &client);
  HGDIOBJ oldFont = SelectObject(hdc, gDemo.font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, RGB(20, 20, 80));
  RECT title{10, 8, client.right - 10, 30};
  DrawText(hdc, "KUV64 platform demo", -1, &title, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  RECT keyLine{10, 34, client.right - 10, 54};
  DrawText(hdc, gDemo.lastKey, -1, &keyLine, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  DrawBitmap(hdc, gDemo.checker, 10, 64);
  DrawBitmap(hdc, gDemo.gradient, 34, 64);
  if (gDemo.lastClick.x >= 0) {
    RECT mark{gDemo.lastClick.x - 3, gDemo.lastClick.y - 3, gDemo.lastClick.x + 4, gDemo.lastClick.y + 4};
    HBRUSH br = CreateSolidBrush(RGB(0, 140, 0));
    FillRect(hdc, &mark, br);
    DeleteObject(br);
  }
  SelectObject(hdc, oldFont);
  DrawLane(hdc);
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      PaintMain(hwnd, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      gDemo.lastClick = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      gDemo.clicks++;
      std::snprintf(gDemo.lastKey, sizeof gDemo.lastKey, "%s at %d,%d",
                    msg == WM_LBUTTONDBLCLK ? "double click" : "click", (int)gDemo.lastClick.x, (int)gDemo.lastClick.y);
      InvalidateRect(hwnd, nullptr, TRUE);
      if (gDemo.topmost) InvalidateRect(gDemo.topmost, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        DestroyWindow(hwnd);
        return 0;
      }
      break;
    case WM_CHAR:
      std::snprintf(gDemo.lastKey, sizeof gDemo.lastKey, "key '%c' (code %u)", (char)wParam, (unsigned)wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_TIMER:
      if (wParam == kMoveTimer) {
        gDemo.rectX = (gDemo.rectX + 4) % (kMainW - 40);
        HDC hdc = GetDC(hwnd);
        DrawLane(hdc);
        ReleaseDC(hwnd, hdc);
        return 0;
      }
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK TopmostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    char text[64];
    std::snprintf(text, sizeof text, "clicks: %d", gDemo.clicks);
    RECT r;
    GetClientRect(hwnd, &r);
    SelectObject(hdc, gDemo.font);
    SetBkMode(hdc, TRANSPARENT);
    DrawText(hdc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool CreateWindows() {
  WNDCLASS wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = MainProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wc.lpszClassName = "KuvDemoMain";
  if (!RegisterClass(&wc)) return false;
  wc.lpfnWndProc = TopmostProc;
  wc.hCursor = LoadCursor(nullptr, IDC_HAND);
  wc.hbrBackground = (HBRUSH)(COLOR_INFOBK + 1);
  wc.lpszClassName = "KuvDemoTopmost";
  if (!RegisterClass(&wc)) return false;
  gDemo.font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
  gDemo.main = CreateWindowEx(0, "KuvDemoMain", "KUV64 demo", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, kMainX, kMainY,
                              kMainW, kMainH, nullptr, nullptr, nullptr, nullptr);
  gDemo.topmost = CreateWindowEx(WS_EX_TOPMOST, "KuvDemoTopmost", "Topmost", WS_POPUP | WS_CAPTION, kMainX + kMainW + 20,
                                 kMainY, 200, 100, nullptr, nullptr, nullptr, nullptr);
  if (!gDemo.main || !gDemo.topmost) return false;
  ShowWindow(gDemo.main, SW_SHOW);
  ShowWindow(gDemo.topmost, SW_SHOWNA);
  UpdateWindow(gDemo.main);
  UpdateWindow(gDemo.topmost);
  return true;
}

bool PumpUntil(bool (*done)(), DWORD timeoutMs) {
  DWORD start = GetTickCount();
  MSG m;
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    KuvDisplayFlush(100);
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  return true;
}

int Smoke(const char* out) {
  // A fixed scene: the rectangle moved by five steps through the window DC.
  HDC hdc = GetDC(gDemo.main);
  for (int i = 0; i < 5; i++) {
    gDemo.rectX += 12;
    DrawLane(hdc);
  }
  ReleaseDC(gDemo.main, hdc);
  POINT click{100, 150};
  POINT screen = click;
  ClientToScreen(gDemo.main, &screen);
  bool x11 = std::strcmp(KuvDisplayName(), "x11") == 0;
  std::fprintf(stderr, "kuvdemo: display %s\n", KuvDisplayName());
  KuvDisplayFlush(2000);
  if (x11) {
    if (!KuvDisplayServerClick(screen.x, screen.y)) return 3;
  } else {
    KuvInjectMouse(WM_LBUTTONDOWN, screen.x, screen.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, screen.x, screen.y, 0, 0);
  }
  if (!PumpUntil([] { return gDemo.clicks > 0; }, 5000)) {
    std::fprintf(stderr, "kuvdemo: the click did not arrive\n");
    return 4;
  }
  KuvInjectKey('K', TRUE);
  KuvInjectKey('K', FALSE);
  if (!PumpUntil([] { return std::strncmp(gDemo.lastKey, "key", 3) == 0; }, 5000)) return 5;
  UpdateWindow(gDemo.main);
  UpdateWindow(gDemo.topmost);
  if (!KuvDisplayFlush(5000)) return 6;
  std::vector<DWORD> px;
  int w = 0, h = 0;
  if (x11) {
    if (!KuvDisplayServerPixels(gDemo.main, px, w, h)) return 7;
  } else {
    HDC wdc = GetWindowDC(gDemo.main);
    BOOL ok = KuvReadDcPixels(wdc, nullptr, px, w, h);
    ReleaseDC(gDemo.main, wdc);
    if (!ok) return 7;
  }
  std::vector<BYTE> file;
  if (!KuvEncodeBmp(px.data(), w, h, file)) return 8;
  FILE* f = std::fopen(out, "wb");
  if (!f) return 9;
  bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  written = std::fclose(f) == 0 && written;
  return written ? 0 : 9;
}

}  // namespace

int main(int argc, char** argv) {
  const char* smokeOut = argc == 3 && std::strcmp(argv[1], "--smoke") == 0 ? argv[2] : nullptr;
  std::string archive = smokeOut ? std::string(smokeOut) + ".kuvres" : "kuvdemo.kuvres";
  if (!OpenArchive(archive)) {
    std::fprintf(stderr, "kuvdemo: cannot build the demo archive %s\n", archive.c_str());
    return 2;
  }
  if (!CreateWindows()) {
    std::fprintf(stderr, "kuvdemo: cannot create the windows\n");
    return 2;
  }
  if (smokeOut) {
    int rc = Smoke(smokeOut);
    std::remove(archive.c_str());
    return rc;
  }
  SetTimer(gDemo.main, kMoveTimer, 40, nullptr);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  FreeLibrary(gDemo.archive);
  std::remove(archive.c_str());
  return 0;
}
