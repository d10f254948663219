// The layer's frames: sizing by the frame within the WM_GETMINMAXINFO limits, and the cursor
// chosen by the window under the pointer.
#include "window_test_util.h"

namespace {

TEST(Frame, SizingByTheFrameKeepsTheOppositeEdgeAndTheTrackingLimits) {
  RecordingClass cls("FrameSizeClass");
  POINT dragTo{0, 0};
  cls.handler = [&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT* r) {
    if (msg == WM_ENTERSIZEMOVE) {  // the loop holds the capture now: the pointer may leave
      KuvInjectMouse(WM_MOUSEMOVE, dragTo.x, dragTo.y, 0, 0);
      KuvInjectMouse(WM_LBUTTONUP, dragTo.x, dragTo.y, 0, 0);
      return false;
    }
    if (msg != WM_GETMINMAXINFO) return false;
    auto* mmi = (MINMAXINFO*)lParam;
    mmi->ptMinTrackSize = POINT{150, 120};
    mmi->ptMaxTrackSize = POINT{400, 300};
    *r = 0;
    return true;
  };
  HWND hwnd = CreateWindowEx(0, cls.name(), "Sized", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 200,
                             nullptr, nullptr, nullptr, nullptr);
  PumpAll();
  struct Drag {
    POINT from, to;
    RECT expected;
  } drags[] = {
      {{101, 150}, {51, 150}, {50, 100, 300, 300}},     // left edge out
      {{51, 150}, {251, 150}, {150, 100, 300, 300}},    // left edge in, stopped by the minimum width
      {{299, 299}, {999, 999}, {150, 100, 550, 400}},   // bottom-right corner, stopped by the maximum
  };
  for (const Drag& d : drags) {
    dragTo = d.to;
    KuvInjectMouse(WM_LBUTTONDOWN, d.from.x, d.from.y, 0, 0);
    PumpAll();
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r, d.expected);
  }
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(hwnd);
}

// The sizing loop offers each proposed rectangle with the edge in WM_SIZING, and the window
// may rewrite it (here: the width snapped to steps of 50); the move loop sends WM_MOVING.
TEST(Frame, SizingOffersTheProposedRectangleAndMovingIsTold) {
  RecordingClass cls("FrameSnapClass");
  POINT dragTo{0, 0};
  std::vector<WPARAM> edges;
  int moving = 0;
  cls.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* r) {
    if (msg == WM_ENTERSIZEMOVE) {
      KuvInjectMouse(WM_MOUSEMOVE, dragTo.x, dragTo.y, 0, 0);
      KuvInjectMouse(WM_LBUTTONUP, dragTo.x, dragTo.y, 0, 0);
      return false;
    }
    if (msg == WM_MOVING) ++moving;
    if (msg != WM_SIZING) return false;
    edges.push_back(wParam);
    auto* rect = (RECT*)lParam;
    const LONG width = (rect->right - rect->left) / 50 * 50;
    if (wParam == WMSZ_LEFT) rect->left = rect->right - width;
    else rect->right = rect->left + width;
    *r = TRUE;
    return true;
  };
  HWND hwnd = CreateWindowEx(0, cls.name(), "Snapped", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, 100, 100, 300, 200,
                             nullptr, nullptr, nullptr, nullptr);
  PumpAll();
  dragTo = POINT{399 - 30, 150};
  KuvInjectMouse(WM_LBUTTONDOWN, 399, 150, 0, 0);  // the right edge, 30 pixels in
  PumpAll();
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r, (RECT{100, 100, 350, 300}));
  ASSERT_FALSE(edges.empty());
  EXPECT_EQ(edges.back(), static_cast<WPARAM>(WMSZ_RIGHT));
  dragTo = POINT{100 + 30, 150};
  KuvInjectMouse(WM_LBUTTONDOWN, 100, 150, 0, 0);  // the left edge, 30 pixels in
  PumpAll();
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r, (RECT{150, 100, 350, 300}));
  EXPECT_EQ(edges.back(), static_cast<WPARAM>(WMSZ_LEFT));
  EXPECT_EQ(moving, 0);
  DestroyWindow(hwnd);
}

TEST(Frame, TheCursorCountsItsShowsAndHides) {
  const int start = ShowCursor(TRUE) - 1;
  EXPECT_EQ(ShowCursor(FALSE), start);
  EXPECT_EQ(ShowCursor(FALSE), start - 1);
  EXPECT_EQ(ShowCursor(TRUE), start);
}

TEST(Frame, TheWindowUnderThePointerSetsTheCursor) {
  WNDCLASS wc = {};
  wc.lpfnWndProc = DefWindowProc;
  wc.hCursor = LoadCursor(nullptr, IDC_WAIT);
  wc.lpszClassName = "FrameCursorClass";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND hwnd = CreateWindowEx(0, "FrameCursorClass", "", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, 100, 100, 200, 200,
                             nullptr, nullptr, nullptr, nullptr);
  PumpAll();
  KuvInjectMouse(WM_MOUSEMOVE, 150, 150, 0, 0);
  PumpAll();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
  KuvInjectMouse(WM_MOUSEMOVE, 101, 150, 0, 0);  // the sizing frame
  PumpAll();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZEWE));
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  SetCursor(arrow);
  EXPECT_EQ(SetCursor((HCURSOR)(uintptr_t)0x1234), nullptr);  // not a cursor
  EXPECT_EQ(GetCursor(), arrow);
  DestroyWindow(hwnd);
  UnregisterClass("FrameCursorClass", nullptr);
}

}  // namespace
