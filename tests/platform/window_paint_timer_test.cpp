// Synthesized WM_PAINT and WM_TIMER.
#include <thread>

#include "window_test_util.h"

namespace {

// Marks parts of a window invalid or starts timers, then takes messages off the thread's own queue
// and checks which WM_PAINT or WM_TIMER turns up, and when. The results depend on the order of
// invalidating, posting and peeking. The first paint test copies the rectangle and erase flag from
// each BeginPaint into a list of Painted; the other paint tests read the update area or the
// message log of their class.
struct Painted {
  RECT rcPaint;
  BOOL fErase;
};

TEST(Paint, ComesOnlyWhenTheQueueIsEmptyWithTheInvalidAreasMerged) {
  RecordingClass cls("PaintClass");
  std::vector<Painted> painted;
  cls.handler = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg != WM_PAINT) return false;
    PAINTSTRUCT ps;
    // BeginPaint validates the update area; without it the same WM_PAINT would come back and
    // PumpAll would run to its limit.
    BeginPaint(h, &ps);
    painted.push_back({ps.rcPaint, ps.fErase});
    EndPaint(h, &ps);
    return true;
  };
  HWND hwnd = CreateWindowEx(0, cls.name(), "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  PumpAll();
  painted.clear();
  RECT r1 = {0, 0, 10, 10}, r2 = {20, 30, 40, 50}, outside = {90, 90, 500, 500};
  InvalidateRect(hwnd, &r1, FALSE);
  // Posted after the first invalidation, yet it must be fetched before WM_PAINT.
  PostMessage(hwnd, WM_USER, 0, 0);
  InvalidateRect(hwnd, &r2, TRUE);
  InvalidateRect(hwnd, &outside, FALSE);  // clipped to the client area
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_USER);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_PAINT);
  RECT u;
  // Taking WM_PAINT off the queue validates nothing, so the area can still be read: the box around
  // {0,0,10,10}, {20,30,40,50} and the clipped {90,90,100,100}.
  EXPECT_TRUE(GetUpdateRect(hwnd, &u, FALSE));
  EXPECT_EQ(u, (RECT{0, 0, 100, 100}));
  DispatchMessage(&m);
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].rcPaint, (RECT{0, 0, 100, 100}));
  EXPECT_TRUE(painted[0].fErase);  // no class brush: the background is left to the painter
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));

  // The last BeginPaint cleared both area and erase flag, so only these two calls count and their
  // box is {0,0,40,50}.
  InvalidateRect(hwnd, &r1, FALSE);
  InvalidateRect(hwnd, &r2, FALSE);
  PumpAll();
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_EQ(painted[1].rcPaint, (RECT{0, 0, 40, 50}));
  EXPECT_FALSE(painted[1].fErase);
  DestroyWindow(hwnd);
}

TEST(Paint, RepeatsUntilValidatedAndUpdateWindowPaintsAtOnce) {
  RecordingClass cls("LazyPaintClass");
  // Returning true also keeps WM_PAINT from DefWindowProc, which would validate the window.
  cls.handler = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) { return msg == WM_PAINT; };  // never validates
  HWND hwnd = CreateWindowEx(0, cls.name(), "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  MSG m;
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_PAINT);
    DispatchMessage(&m);
  }
  // A band across the whole box shrinks it; a hole in the middle cannot.
  RECT top = {0, 0, 50, 20}, hole = {10, 30, 20, 40};
  ValidateRect(hwnd, &top);
  ValidateRect(hwnd, &hole);
  RECT u;
  GetUpdateRect(hwnd, &u, FALSE);
  // From {0,0,50,50} the band removes rows 0 to 19; the hole touches no edge, so the bounding box
  // stays as it is.
  EXPECT_EQ(u, (RECT{0, 20, 50, 50}));
  ValidateRect(hwnd, nullptr);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));

  cls.Take();
  InvalidateRect(hwnd, nullptr, FALSE);
  PostMessage(hwnd, WM_USER, 0, 0);
  UpdateWindow(hwnd);  // paints now, ahead of the posted message
  EXPECT_EQ(cls.Ids(hwnd), std::vector<UINT>{WM_PAINT});
  ValidateRect(hwnd, nullptr);

  ShowWindow(hwnd, SW_HIDE);
  InvalidateRect(hwnd, nullptr, TRUE);  // hidden windows are not painted
  // This also fetches the WM_USER still waiting, so below only the WM_PAINT ids are counted.
  PumpAll();
  auto ids = cls.Ids(hwnd);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), (UINT)WM_PAINT), 0);
  DestroyWindow(hwnd);
}

TEST(Paint, ChildrenRepaintWithTheirParentUnlessClipped) {
  RecordingClass cls("ChildPaintClass");
  for (DWORD clip : {0ul, (unsigned long)WS_CLIPCHILDREN}) {
    HWND top = CreateWindowEx(0, cls.name(), "", WS_POPUP | WS_VISIBLE | clip, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, cls.name(), "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, top, nullptr, nullptr, nullptr);
    PumpAll();
    cls.Take();
    // Overlaps the child in {10,10,15,15}; less the child's origin (10,10) that is {0,0,5,5} in
    // its own coordinates.
    RECT r = {0, 0, 15, 15};
    InvalidateRect(top, &r, FALSE);
    RECT u;
    EXPECT_EQ(GetUpdateRect(child, &u, FALSE) != 0, clip == 0);
    if (!clip) {
      EXPECT_EQ(u, (RECT{0, 0, 5, 5}));
    }
    PumpAll();
    DestroyWindow(top);
  }
}

TEST(Timer, FiresRepeatedlyAndCoalesces) {
  RecordingClass cls("TimerClass");
  // The window is not visible, so no WM_PAINT can come between the ticks.
  HWND hwnd = CreateWindowEx(0, cls.name(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  PumpAll();
  ASSERT_TRUE(SetTimer(hwnd, 42, 10, nullptr));
  MSG m;
  for (int i = 0; i < 3; i++) {  // GetMessage sleeps until each tick
    ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.message, (UINT)WM_TIMER);
    EXPECT_EQ(m.wParam, 42u);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(60));  // several periods unserved
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_TIMER);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));  // only one was pending
  EXPECT_TRUE(KillTimer(hwnd, 42));
  EXPECT_FALSE(KillTimer(hwnd, 42));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(hwnd);
}

// A timer procedure is handed no pointer of the test's own, so the count lives outside the test.
int gTimerProcCalls;
void CALLBACK CountTicks(HWND, UINT msg, UINT_PTR, DWORD) {
  if (msg == WM_TIMER) gTimerProcCalls++;
}

TEST(Timer, ThreadTimersCallTheirProcedureThroughDispatch) {
  UINT_PTR id = SetTimer(nullptr, 0, 10, CountTicks);
  ASSERT_NE(id, 0u);
  MSG m;
  // One dispatch adds at most one call, so the loop ends at exactly 2.
  while (gTimerProcCalls < 2) {
    ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.hwnd, nullptr);
    DispatchMessage(&m);
  }
  EXPECT_TRUE(KillTimer(nullptr, id));
  // A WM_TIMER of a timer already killed no longer reaches its procedure.
  MSG stale = {nullptr, WM_TIMER, id, (LPARAM)CountTicks, 0, {}};
  // The message still carries the procedure in lParam; the unchanged count shows that the killed
  // id decides.
  DispatchMessage(&stale);
  EXPECT_EQ(gTimerProcCalls, 2);
}

}  // namespace
