// Window DCs: surfaces of windows, client and window DCs, kept DCs, the paint cycle, frames and
// drawing from several threads.
#include <thread>

#include "win32_gdi_testing.h"
#include "window_test_util.h"

namespace {

// Reads a single pixel through a rectangle one pixel wide and high. The surface holds red in bits
// 16 to 23, while a COLORREF has it lowest, so 0xFF0000 comes back as RGB(255, 0, 0), which is
// 0x0000FF. A failed read gives CLR_INVALID, which equals no RGB value.
COLORREF PixelOf(HDC hdc, int x, int y) {
  std::vector<DWORD> px;
  int w, h;
  RECT r{x, y, x + 1, y + 1};
  if (!KuvReadDcPixels(hdc, &r, px, w, h)) return CLR_INVALID;
  return RGB((px[0] >> 16) & 0xFF, (px[0] >> 8) & 0xFF, px[0] & 0xFF);
}

// The rectangle may be far larger than the target; tests rely on the DC's clipping to cut it down.
void Fill(HDC hdc, RECT r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(hdc, &r, b);
  DeleteObject(b);
}

// Makes child windows as well: the style goes through unchanged, and with WS_CHILD the position
// counts from the parent's client area.
HWND Popup(const char* cls, DWORD style, int x, int y, int w, int h, HWND parent = nullptr) {
  return CreateWindowEx(0, cls, "", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

TEST(WindowDc, ClientDcDrawsInsideTheFrameAndWindowDcSeesTheWholeWindow) {
  RecordingClass cls("DcClientClass");
  HWND hwnd = Popup(cls.name(), WS_POPUP | WS_BORDER | WS_VISIBLE, 10, 10, 40, 30);
  HDC dc = GetDC(hwnd);
  ASSERT_NE(dc, nullptr);
  Fill(dc, RECT{-100, -100, 1000, 1000}, kRed);  // clipped to the client area
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  // The border takes one pixel on each side: 40 - 2 = 38 and 30 - 2 = 28.
  EXPECT_EQ(box, (RECT{0, 0, 38, 28}));
  HDC wdc = GetWindowDC(hwnd);
  EXPECT_EQ(PixelOf(wdc, 1, 1), kRed);
  // The last client pixel (37, 27) lies at (38, 28) when counted from the window's corner.
  EXPECT_EQ(PixelOf(wdc, 38, 28), kRed);
  EXPECT_EQ(PixelOf(wdc, 0, 0), GetSysColor(COLOR_WINDOWFRAME) & 0xFFFFFF);  // drawn when shown
  EXPECT_EQ(WindowFromDC(dc), hwnd);
  EXPECT_EQ(ReleaseDC(hwnd, wdc), 1);
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
  EXPECT_EQ(ReleaseDC(hwnd, dc), 0);  // a released common DC is gone
  DestroyWindow(hwnd);
}

TEST(WindowDc, SurfaceFollowsTheWindowSizeAndKeepsItsPixels) {
  RecordingClass cls("DcResizeClass");
  HWND hwnd = Popup(cls.name(), WS_POPUP, 0, 0, 20, 20);
  HDC dc = GetDC(hwnd);
  Fill(dc, RECT{0, 0, 20, 20}, kBlue);
  // The DC is held across the resize on purpose: its clip box must grow with the window, without a
  // new GetDC.
  SetWindowPos(hwnd, nullptr, 0, 0, 50, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(box, (RECT{0, 0, 50, 40}));
  // The last pixel of the old 20 by 20 area; the fill below then reaches the area that was added.
  EXPECT_EQ(PixelOf(dc, 19, 19), kBlue);
  Fill(dc, RECT{45, 35, 50, 40}, kGreen);
  EXPECT_EQ(PixelOf(dc, 49, 39), kGreen);
  ReleaseDC(hwnd, dc);
  DestroyWindow(hwnd);
}

TEST(WindowDc, ChildDrawsIntoItsTopLevelSurfaceClippedToItself) {
  RecordingClass cls("DcChildClass");
  HWND top = Popup(cls.name(), WS_POPUP | WS_VISIBLE, 100, 100, 60, 60);
  HWND child = Popup(cls.name(), WS_CHILD | WS_VISIBLE, 10, 20, 30, 30, top);
  // In the top window the child covers 10 to 40 across and 20 to 50 down. This window starts at 10
  // + 20 = 30 and 20 + 20 = 40, so only 10 by 10 of its 40 by 40 pixels fit inside the child.
  HWND grandChild = Popup(cls.name(), WS_CHILD | WS_VISIBLE, 20, 20, 40, 40, child);  // sticks out
  HDC topDc = GetDC(top);
  Fill(topDc, RECT{0, 0, 60, 60}, kBlue);
  HDC dc = GetDC(grandChild);
  Fill(dc, RECT{0, 0, 100, 100}, kRed);
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(box, (RECT{0, 0, 10, 10}));  // inside the child's client area only
  EXPECT_EQ(PixelOf(topDc, 30, 40), kRed);
  EXPECT_EQ(PixelOf(topDc, 39, 49), kRed);
  // The first pixel beyond the visible corner; (29, 39) below is the last one before it on the
  // other side.
  EXPECT_EQ(PixelOf(topDc, 40, 50), kBlue);
  EXPECT_EQ(PixelOf(topDc, 29, 39), kBlue);
  // A hidden child draws nothing.
  ShowWindow(child, SW_HIDE);
  HDC cdc = GetDC(child);
  Fill(cdc, RECT{0, 0, 30, 30}, kGreen);
  // This point is inside the hidden child but outside the grandchild, so green here could only
  // come from the fill just made.
  EXPECT_EQ(PixelOf(topDc, 15, 25), kBlue);
  for (HDC h : {topDc, dc, cdc}) ReleaseDC(nullptr, h);
  DestroyWindow(top);
}

TEST(WindowDc, PaintCycleErasesWithTheClassBrushAndClipsToThePaintRect) {
  WNDCLASS wc = {};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      Fill(dc, RECT{0, 0, 1000, 1000}, kRed);  // only the invalid area changes
      EndPaint(h, &ps);
      return 0;
    }
    return DefWindowProc(h, m, w, l);
  };
  HBRUSH green = CreateSolidBrush(kGreen);
  wc.hbrBackground = green;
  wc.lpszClassName = "DcPaintClass";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND hwnd = Popup("DcPaintClass", WS_POPUP, 0, 0, 40, 40);
  HDC dc = GetDC(hwnd);
  // Blue is a marker: any pixel the paint cycle touches must lose it.
  Fill(dc, RECT{0, 0, 40, 40}, kBlue);
  ShowWindow(hwnd, SW_SHOW);
  PumpAll();
  EXPECT_EQ(PixelOf(dc, 20, 20), kRed);
  RECT part{5, 5, 10, 10};
  InvalidateRect(hwnd, &part, TRUE);
  // Drawing outside the paint cycle does not validate anything, so WM_PAINT still follows for the
  // invalid part and turns only that part red.
  Fill(dc, RECT{0, 0, 40, 40}, kBlue);
  PumpAll();
  EXPECT_EQ(PixelOf(dc, 5, 5), kRed);
  // The right and bottom edges are not part of a rectangle, so (10, 10) is the first pixel
  // outside.
  EXPECT_EQ(PixelOf(dc, 10, 10), kBlue);
  // Erasing alone (the default WM_PAINT validates without drawing).
  SetWindowLongPtr(hwnd, GWLP_WNDPROC, (LONG_PTR)DefWindowProc);
  // The window procedure no longer fills with red, so the whole window must end in the green of
  // the class brush.
  InvalidateRect(hwnd, nullptr, TRUE);
  PumpAll();
  EXPECT_EQ(PixelOf(dc, 10, 10), kGreen);
  ReleaseDC(hwnd, dc);
  DestroyWindow(hwnd);
  UnregisterClass("DcPaintClass", nullptr);
  DeleteObject(green);
}

TEST(WindowDc, OwnDcIsKeptPerWindowAndClassDcPerClass) {
  RecordingClass own("DcOwnClass", CS_OWNDC);
  HWND a = Popup(own.name(), WS_POPUP | WS_VISIBLE, 0, 0, 20, 20);
  HWND b = Popup(own.name(), WS_POPUP | WS_VISIBLE, 0, 0, 20, 20);
  HDC dc = GetDC(a);
  ASSERT_NE(dc, nullptr);
  // The colour serves as a mark: a DC that was reset or replaced on release would not return it.
  SetTextColor(dc, kRed);
  EXPECT_EQ(ReleaseDC(a, dc), 1);
  EXPECT_EQ(GetDC(a), dc);
  EXPECT_EQ(GetTextColor(dc), kRed);  // attributes stay
  EXPECT_NE(GetDC(b), dc);
  EXPECT_FALSE(DeleteDC(dc));
  PAINTSTRUCT ps;
  InvalidateRect(a, nullptr, FALSE);
  EXPECT_EQ(BeginPaint(a, &ps), dc);
  EndPaint(a, &ps);
  DestroyWindow(a);
  EXPECT_EQ(GetTextColor(dc), CLR_INVALID);  // gone with its window
  EXPECT_EQ(ReleaseDC(a, dc), 0);

  RecordingClass shared("DcClassDcClass", CS_CLASSDC);
  HWND c = Popup(shared.name(), WS_POPUP | WS_VISIBLE, 0, 0, 20, 20);
  // Larger than the first window so that the two can be told apart through the shared DC: pixel
  // (29, 29) exists only here.
  HWND d = Popup(shared.name(), WS_POPUP | WS_VISIBLE, 0, 0, 30, 30);
  HDC cdc = GetDC(c);
  EXPECT_EQ(GetDC(d), cdc);
  EXPECT_EQ(WindowFromDC(cdc), d);  // follows the window that asked last
  Fill(cdc, RECT{0, 0, 30, 30}, kGreen);
  HDC check = GetWindowDC(d);
  EXPECT_EQ(PixelOf(check, 29, 29), kGreen);
  ReleaseDC(d, check);
  DestroyWindow(b);
  DestroyWindow(c);
  DestroyWindow(d);
}

TEST(WindowDc, StaleWindowsAndHandlesFailHarmlessly) {
  RecordingClass cls("DcStaleClass");
  HWND hwnd = Popup(cls.name(), WS_POPUP | WS_VISIBLE, 0, 0, 20, 20);
  HDC dc = GetDC(hwnd);
  DestroyWindow(hwnd);
  EXPECT_EQ(GetDC(hwnd), nullptr);
  EXPECT_EQ(GetWindowDC(hwnd), nullptr);
  RECT r{0, 0, 5, 5};
  FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));  // its window is gone: nothing drawn
  EXPECT_EQ(GetClipBox(dc, &r), NULLREGION);
  // A DC outlives its window as a handle that draws nothing, and it must still be released, once.
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
  EXPECT_EQ(ReleaseDC(hwnd, dc), 0);
  HDC mem = CreateCompatibleDC(nullptr);
  EXPECT_EQ(ReleaseDC(nullptr, mem), 0);  // not a window DC
  DeleteDC(mem);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

TEST(WindowDc, CaptionFollowsActivation) {
  RecordingClass cls("DcCaptionClass");
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  HWND a = CreateWindowEx(0, cls.name(), "First", style, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowEx(0, cls.name(), "Second", style, 50, 50, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetWindowDC(a);
  // One pixel further in than the frame is wide lies in the caption's corner, clear of the frame.
  int side = GetSystemMetrics(SM_CXDLGFRAME);
  SetActiveWindow(a);
  // No messages are pumped in between, so the caption must be redrawn by the time SetActiveWindow
  // returns.
  EXPECT_EQ(PixelOf(dc, side + 1, side + 1), GetSysColor(COLOR_ACTIVECAPTION));
  SetActiveWindow(b);
  EXPECT_EQ(PixelOf(dc, side + 1, side + 1), GetSysColor(COLOR_INACTIVECAPTION));
  ReleaseDC(a, dc);
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(WindowDc, SeveralThreadsDrawThroughOneWindowDc) {
  RecordingClass cls("DcThreadsClass", CS_OWNDC);
  HWND hwnd = Popup(cls.name(), WS_POPUP | WS_VISIBLE, 0, 0, 64, 50);
  HDC dc = GetDC(hwnd);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([=] {
      HBRUSH br = CreateSolidBrush(RGB(t * 60, 0, 0));
      for (int i = 0; i < 200; i++) {
        // Each thread keeps to its own strip of 16 columns, thread 1 to columns 16 to 31, and goes
        // over the 50 rows four times. No two threads touch the same pixel, so the result does not
        // depend on their order.
        RECT r{t * 16, i % 50, t * 16 + 16, i % 50 + 1};
        FillRect(dc, &r, br);
      }
      DeleteObject(br);
    });
  }
  // Pixels are read only after all threads have ended, when every strip is complete.
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; t++) {
    EXPECT_EQ(PixelOf(dc, t * 16, 0), RGB(t * 60, 0, 0));
    EXPECT_EQ(PixelOf(dc, t * 16 + 15, 49), RGB(t * 60, 0, 0));
  }
  DestroyWindow(hwnd);
}

}  // namespace
