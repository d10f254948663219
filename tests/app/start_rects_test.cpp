// The views and the Scenes window in the started program, headless, created at the start-up
// slot of the main layout record: strip views take the stored place with the width snapped to
// whole strips (written back into the slot), the IOIH view keeps its fixed height, the Wide view
// and the Scenes window take the rectangle as stored, and a rectangle off the screen is pulled
// back onto it.
#include <array>
#include <cstring>

#include "app_fixture.h"
#include "files/files.h"
#include "prefs/prefs.h"
#include "views/views.h"

namespace {
StartupSystemFacts sFacts;
void Facts(StartupSystemFacts* facts) {
  facts->screenWidth = sFacts.screenWidth;
  facts->bitsPerPixel = sFacts.bitsPerPixel;
  facts->physicalMemory = sFacts.physicalMemory;
  std::strcpy(facts->programFile, sFacts.programFile);
}

struct Place {
  int32_t x, y, width, height;
};

void Store(int kind, const Place& p) {
  FKeyPlaceArrays a{};
  ASSERT_TRUE(FKeyPlaceOfKind(gFKeyRecords[0], kind, &a)) << "kind " << kind;
  a.x[0] = p.x, a.y[0] = p.y, a.width[0] = p.width, a.height[0] = p.height;
}

int32_t StoredWidth(int kind) {
  FKeyPlaceArrays a{};
  return FKeyPlaceOfKind(gFKeyRecords[0], kind, &a) ? a.width[0] : -1;
}

// Left, top, width and height.
std::array<int32_t, 4> Box(const RECT& r) {
  return {static_cast<int32_t>(r.left), static_cast<int32_t>(r.top), static_cast<int32_t>(r.right - r.left),
          static_cast<int32_t>(r.bottom - r.top)};
}
std::array<int32_t, 4> Box(const Place& p) { return {p.x, p.y, p.width, p.height}; }

RECT WindowRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

class StartRectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(sFacts.programFile, folder_.ProgramFile().c_str());
    sFacts.screenWidth = 1920;
    sFacts.bitsPerPixel = 32;
    sFacts.physicalMemory = 8ull << 30;
    gStartupFactsHook = Facts;
    gShowMessageBoxHook = RecordBox;
    ASSERT_EQ(StartUp(), STARTUP_OK);
    ASSERT_GT(gScreenHeight, 600);
  }
  void TearDown() override {
    ShutDown();
    SetDefaultPreferences();
    gStartupFactsHook = nullptr;
    gShowMessageBoxHook = nullptr;
  }
  // Every view and the Scenes window made again from the record.
  static void Recreate() {
    DestroyAllMixerWindows();
    DestroyScenesWindow();
    CreateAllMixerWindows();
    ASSERT_EQ(CreateScenesWindow(), 0);
  }
  ProgramFolder folder_{"start_rects"};
};

TEST_F(StartRectsTest, StripViewsTakeTheStoredPlaceInWholeStripsAndWriteTheWidthBack) {
  const int32_t frame = gThickFrameExtraWidth;
  struct Case {
    int kind;
    MixerViewState* view;
    Place stored;
    int32_t strips;  // whole strips of the created window
  };
  // Widths between whole strips, one below a single strip, and one wider than the Monitor F
  // view's 24 columns.
  const int32_t f = gFullView.stripWidth, z = gZoomView.stripWidth, t = gTouchView.stripWidth,
                m = gMonFView.stripWidth, io = gIoihView.stripWidth;
  for (int32_t w : {f, z, t, m, io}) ASSERT_GT(w, 0);
  const Case cases[] = {
      {WK_FULL, &gFullView, {40, 300, 10 * f + f / 2, 500}, 10},
      {WK_ZOOM, &gZoomView, {5, 120, 3 * z + frame, 700}, 3},
      {WK_TOUCH_MIXER, &gTouchView, {60, 130, t - 1, 600}, 1},
      {WK_MONITOR_F, &gMonFView, {70, 140, std::min(30 * m, gScreenWidth), 400}, std::min(24, gScreenWidth / m)},
      {WK_IOIH, &gIoihView, {80, 150, 4 * io + 3, 50}, 4},
  };
  for (const Case& c : cases) Store(c.kind, c.stored);
  Recreate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_NE(c.view->window, nullptr);
    const RECT r = WindowRect(c.view->window);
    EXPECT_EQ(r.left, c.stored.x);
    EXPECT_EQ(r.top, c.stored.y);
    const int32_t width = c.strips * c.view->stripWidth + frame;
    EXPECT_EQ(r.right - r.left, width);
    EXPECT_EQ(StoredWidth(c.kind), width) << "the snapped width goes back into the slot";
    EXPECT_FALSE(IsWindowVisible(c.view->window)) << "created hidden";
  }
  // Heights within the tracking limits: the IOIH view's is fixed whatever is stored.
  EXPECT_EQ(WindowRect(gIoihView.window).bottom - WindowRect(gIoihView.window).top, gIoihView.minTrackHeight);
  EXPECT_EQ(WindowRect(gFullView.window).bottom - WindowRect(gFullView.window).top,
            std::max(gFullView.minTrackHeight, std::min(500, gFullView.maxTrackHeight)));
}

TEST_F(StartRectsTest, TheWideViewAndTheScenesWindowTakeTheRectangleAsStored) {
  const Place wide{300, 200, 777, 600}, scenes{640, 90, 450, 380};
  Store(WK_WIDE, wide);
  Store(WK_SCENES, scenes);
  Recreate();
  const RECT w = WindowRect(gWideView.window), s = WindowRect(gScenesWindow);
  EXPECT_EQ(w.left, wide.x);
  EXPECT_EQ(w.top, wide.y);
  EXPECT_EQ(w.right - w.left, wide.width);
  EXPECT_EQ(StoredWidth(WK_WIDE), wide.width);
  EXPECT_EQ(Box(s), Box(scenes));
}

TEST_F(StartRectsTest, RectanglesOffTheScreenOrWithoutSizeAreKeptReachable) {
  struct Case {
    Place stored;
    Place expected;  // the rectangle the window is placed at
  };
  const int32_t sw = gScreenWidth, sh = gScreenHeight;
  const Case cases[] = {
      {{5000, -300, 400, 300}, {sw - 40, 0, 400, 300}},
      {{-900, sh + 50, 400, 300}, {40 - 400, sh - 40, 400, 300}},
      {{10, 20, 0, -5}, {10, 20, 1, 1}},
      {{0, 0, 99999, 99999}, {0, 0, sw, sh}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.x);
    Store(WK_SCENES, c.stored);
    RECT r{};
    ASSERT_TRUE(GetFKeyWindowRect(WK_SCENES, &r));
    EXPECT_EQ(Box(r), Box(c.expected));
  }
  EXPECT_FALSE(GetFKeyWindowRect(WK_MAIN, nullptr)) << "the main window has no block";
  EXPECT_FALSE(GetFKeyWindowRect(WK_TOUCH_SECTION, nullptr));
  EXPECT_FALSE(GetFKeyWindowRect(4, nullptr)) << "a reserved kind";

  // A Full view stored with no width opens one strip wide on the screen.
  Store(WK_FULL, {-5000, 40, 0, 0});
  Recreate();
  const RECT r = WindowRect(gFullView.window);
  EXPECT_EQ(r.right - r.left, gFullView.stripWidth + gThickFrameExtraWidth);
  EXPECT_GE(r.right, 40);
}

}  // namespace
