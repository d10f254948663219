// Drawing helpers: region copies with their inclusive sizes and offsets, the two press
// feedbacks (looked at during their pause), pressed buttons, the sunken box, the shaded
// background's bands, the red marks and the guarded copy's lock.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "app/app.h"
#include "app/ui/ui.h"
#include "canvas.h"
#include "engine/engine.h"

namespace {

const COLORREF kBack = RGB(1, 2, 3);

class DrawingHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CriticalSectionsCreated()) {
      CreateCriticalSections();
      ownLocks_ = true;
    }
    source_ = MakeCoordBitmap(64, 40);
    savedPause_ = gPressFeedbackPause;
    gPressFeedbackPause = [](DWORD ms) {
      sPauses.push_back(ms);
      if (sDuringPause) sDuringPause();
    };
    sPauses.clear();
  }
  void TearDown() override {
    gPressFeedbackPause = savedPause_;
    sDuringPause = nullptr;
    gEngineRunning = 0;
    DeleteObject(source_);
    if (ownLocks_) DeleteCriticalSections();
  }
  // Every pixel of the canvas is the coordinate bitmap shifted by (dx, dy) inside the
  // destination area [x0, x1) x [y0, y1), and the background outside it.
  static void ExpectShiftedCopy(const Canvas& c, int x0, int y0, int x1, int y1, int dx, int dy) {
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
        ASSERT_EQ(c.At(x, y), inside ? CoordColour(x - dx, y - dy) : kBack) << "at " << x << "," << y;
      }
  }
  HBITMAP source_ = nullptr;
  bool ownLocks_ = false;
  void (*savedPause_)(DWORD) = nullptr;
  static inline std::vector<DWORD> sPauses;
  static inline std::function<void()> sDuringPause;
};

TEST_F(DrawingHelpers, BlitBitmapRegionCopiesTheInclusiveRegionToTheOffsetPlace) {
  Canvas c(40, 40, kBack);
  const RECT r{10, 10, 19, 19};
  BlitBitmapRegion(&r, source_, c.dc, 5, 3);
  ExpectShiftedCopy(c, 15, 13, 25, 23, 5, 3);  // 10 x 10 pixels
  BlitBitmapRegion(&r, source_, nullptr, 0, 0);  // a null destination does nothing
}

TEST_F(DrawingHelpers, FlashBitmapRegionShowsTheRegionOnePixelDownRightThenPutsItBack) {
  struct Case { RECT rect; int dx, dy; } cases[] = {{{0, 0, 20, 10}, 0, 0}, {{4, 6, 30, 20}, 3, -2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rect.left);
    Canvas c(48, 32, kBack);
    const int l = k.rect.left + 1, t = k.rect.top + 1, w = k.rect.right - k.rect.left - 1, h = k.rect.bottom - k.rect.top - 1;
    bool looked = false;
    sDuringPause = [&] {
      // (W - 1) x (H - 1) from (L, T), drawn one pixel right and down.
      ExpectShiftedCopy(c, l + 1 + k.dx, t + 1 + k.dy, l + w + k.dx, t + h + k.dy, k.dx + 1, k.dy + 1);
      looked = true;
    };
    FlashBitmapRegion(&k.rect, source_, c.dc, k.dx, k.dy);
    EXPECT_TRUE(looked);
    sDuringPause = nullptr;
    c.Fill(kBack);
    FlashBitmapRegion(&k.rect, source_, c.dc, k.dx, k.dy);
    ExpectShiftedCopy(c, l + k.dx, t + k.dy, l + w + k.dx, t + h + k.dy, k.dx, k.dy);  // W x H in place
  }
  EXPECT_EQ(sPauses, (std::vector<DWORD>{60, 60, 60, 60}));
}

TEST_F(DrawingHelpers, FlashInvertRegionInvertsTheInsideForItsPauseAndLeavesTheScreenAsItWas) {
  Canvas c(30, 20, kBack);
  const RECT r{2, 3, 12, 9};  // inside: (3, 4) size 8 x 4
  bool looked = false;
  sDuringPause = [&] {
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const bool inside = x >= 3 && x < 11 && y >= 4 && y < 8;
        ASSERT_EQ(c.At(x, y), inside ? RGB(254, 253, 252) : kBack) << x << "," << y;
      }
    looked = true;
  };
  FlashInvertRegion(&r, nullptr, c.dc, 0, 0);
  EXPECT_TRUE(looked);
  sDuringPause = nullptr;
  FlashInvertRegion(&r, source_, c.dc, 1, 1);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) ASSERT_EQ(c.At(x, y), kBack);
}

TEST_F(DrawingHelpers, PressBitmapButtonDrawsThePressedBitmapFromItsOriginAndReleaseRestoresIt) {
  Canvas c(64, 40, kBack);
  HBITMAP pressed = MakeCoordBitmap(30, 30);
  const RECT r{20, 10, 29, 14};
  // Without capture it only draws; there is nothing to release.
  PressBitmapButton(&r, source_, pressed, c.dc, nullptr, 1, 2, 1);
  ExpectShiftedCopy(c, 22, 11, 32, 16, 22, 11);
  EXPECT_EQ(ReleasePressedButton(), 0);

  c.Fill(kBack);
  PressBitmapButton(&r, source_, pressed, c.dc, nullptr, 0, 0, 0);
  ExpectShiftedCopy(c, 20, 10, 30, 15, 20, 10);
  EXPECT_EQ(ReleasePressedButton(), 1);  // the region of the restore bitmap, in place
  ExpectShiftedCopy(c, 20, 10, 30, 15, 0, 0);
  EXPECT_EQ(ReleasePressedButton(), 0);
  DeleteObject(pressed);
}

TEST_F(DrawingHelpers, SunkenBoxHasABlackOutlineADarkTopLeftAndALightBottomRight) {
  Canvas c(12, 10, kBack);
  const COLORREF fill = RGB(64, 64, 64), k = RGB(0, 0, 0), w = RGB(255, 255, 255);
  HBRUSH brush = CreateSolidBrush(fill);
  HGDIOBJ oldBrush = SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
  const RECT r{0, 0, 10, 8};
  DrawSunkenBox(c.dc, &r, brush);
  // k black, w white, f fill, b untouched.
  const char* const expected[10] = {
      "kkkkkkkkkkbb",  // the outline: Rectangle leaves out right and bottom
      "kkkkkkkkkkbb",  // the dark line across at top + 1
      "kkfffffffkbb",  //
      "kkffffffwkbb",  // the light line up at right - 2, from bottom - 2 to top + 3
      "kkffffffwkbb",  //
      "kkffffffwkbb",  // the dark line up at left + 1 starts at bottom - 3
      "kfwwwwwwwkbb",  // the light line across at bottom - 2
      "kkkkkkkkkkbb",  //
      "bbbbbbbbbbbb",  //
      "bbbbbbbbbbbb"};
  for (int y = 0; y < 10; ++y) {
    std::string row;
    for (int x = 0; x < 12; ++x) {
      COLORREF p = c.At(x, y);
      row += p == k ? 'k' : p == w ? 'w' : p == fill ? 'f' : p == kBack ? 'b' : '?';
    }
    EXPECT_EQ(row, expected[y]) << "row " << y;
  }
  // The caller's brush and pen are selected again.
  EXPECT_EQ(SelectObject(c.dc, oldBrush), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST_F(DrawingHelpers, ShadedBackgroundOf130RowsHas43BandsOfThreeAndACutLastOne) {
  Canvas c(4, 140, kBack);
  const RECT r{0, 0, 4, 130};
  DrawShadedBackground(c.dc, &r, 130, 240, 240, 240);
  std::vector<std::pair<COLORREF, int>> runs;
  for (int y = 0; y < 130; ++y) {
    const COLORREF p = c.At(1, y);
    if (runs.empty() || runs.back().first != p)
      runs.push_back({p, 1});
    else
      ++runs.back().second;
  }
  ASSERT_EQ(runs.size(), 44u);
  for (int i = 0; i < 43; ++i) {
    EXPECT_EQ(runs[i].second, 3) << i;
    EXPECT_EQ(runs[i].first, RGB(240 - 3 * i, 240 - 3 * i, 240 - 3 * i)) << i;
  }
  EXPECT_EQ(runs[43].second, 1);
  EXPECT_EQ(c.At(1, 130), kBack);
}

TEST_F(DrawingHelpers, ShadedBackgroundKeepsAComponentAtOrBelowTheStep) {
  Canvas c(2, 64, kBack);
  const RECT r{0, 0, 2, 63};  // bands of 1 row; step 128 / 64 = 2
  DrawShadedBackground(c.dc, &r, 63, 128, 2, 0);
  EXPECT_EQ(c.At(0, 0), RGB(128, 2, 0));
  EXPECT_EQ(c.At(0, 1), RGB(126, 2, 0));
  EXPECT_EQ(c.At(0, 10), RGB(108, 2, 0));
}

TEST_F(DrawingHelpers, RedMarksRunBetweenTheOffsetCorners) {
  const COLORREF red = RGB(255, 0, 0);
  Canvas bars(40, 30, kBack);
  const RECT r{5, 4, 20, 16};
  DrawRedSideBars(bars.dc, &r, 2, 1);
  for (int y = 6; y < 17; ++y) {
    EXPECT_EQ(bars.At(7, y), red) << y;   // x = left + dx, from top + dy + 1 to bottom + dy
    EXPECT_EQ(bars.At(22, y), red) << y;  // x = right + dx
  }
  EXPECT_NE(bars.At(14, 10), red);
  EXPECT_NE(bars.At(7, 3), red);

  Canvas cross(40, 30, kBack);
  const RECT sq{0, 0, 20, 20};
  DrawRedCross(cross.dc, &sq, 5, 5);
  for (int i = 1; i < 19; ++i) {
    EXPECT_EQ(cross.At(5 + i, 5 + i), red) << i;
    EXPECT_EQ(cross.At(5 + i, 25 - i), red) << i;
  }
  EXPECT_NE(cross.At(5 + 10, 5 + 2), red);
}

TEST_F(DrawingHelpers, GuardedBitBltTakesTheLockOnlyWhileTheEngineRunsAndAlwaysLeavesIt) {
  Canvas src(8, 8, RGB(9, 9, 9));
  Canvas dst(8, 8, kBack);
  std::atomic<int> step{0};
  // Another thread holds the lock: with the engine stopped the copy does not wait for it.
  std::thread holder([&] {
    EnterCriticalSection(&gGdiLock);
    step = 1;
    while (step != 2) Sleep(1);
    LeaveCriticalSection(&gGdiLock);
    step = 3;
  });
  while (step != 1) Sleep(1);
  gEngineRunning = 0;
  EXPECT_TRUE(GuardedBitBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.At(3, 3), RGB(9, 9, 9));

  // With the engine running it waits; the engine stops meanwhile and the lock is still left.
  dst.Fill(kBack);
  gEngineRunning = 1;
  std::atomic<bool> done{false};
  std::thread copier([&] {
    GuardedBitBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, SRCCOPY);
    done = true;
  });
  Sleep(30);
  EXPECT_FALSE(done);
  gEngineRunning = 0;
  step = 2;
  holder.join();
  copier.join();
  EXPECT_EQ(dst.At(3, 3), RGB(9, 9, 9));
  bool free = false;
  std::thread probe([&] {
    free = TryEnterCriticalSection(&gGdiLock);
    if (free) LeaveCriticalSection(&gGdiLock);
  });
  probe.join();
  EXPECT_TRUE(free);
}

}  // namespace
